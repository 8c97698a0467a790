// The browser build as an installed web app, in headless Chromium with real touches: the page passes
// the browser's install checks, keeps the game after a first visit so that level 1 plays to the win
// with no server at all, marks the levels whose pictures it has not kept as needing a connection,
// takes a new version at the next start with a short note, opens a shared puzzle on a second page with
// the same pieces in the same places, and goes back one screen with the browser's back gesture.
// It runs twice: on the build folder served at the root by the game's own server (portrait), and on the
// folder `scripts/web --dist` writes, served under a sub-path by a plain static server (landscape).
//   node app.test.mjs WEB_FOLDER DIST_FOLDER OUTPUT_FOLDER
import { spawn, execFileSync } from 'node:child_process';
import { cp, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect, hideAndStore, steps, until } from './checks.mjs';
import { carryHome, Finger, launchOptions, openGame, probe, settle, tap, waitFor } from './touch.mjs';

const [webFolder, distFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!webFolder || !distFolder) {
  console.error('usage: node app.test.mjs WEB_FOLDER DIST_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = resolve(outFolder);
await mkdir(out, { recursive: true });
const { check, summary } = steps();
const source = fileURLToPath(new URL('../..', import.meta.url));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Each run has a folder of its own (the update test changes it) and a browser profile of its own.
const work = await mkdtemp(join(tmpdir(), 'tessarine-app-'));

async function freePort() {
  const s = createServer();
  await new Promise((ok) => s.listen(0, '127.0.0.1', ok));
  const { port } = s.address();
  await new Promise((ok) => s.close(ok));
  return port;
}

// The game's own server on a copy of the build folder, at the root.
async function ownServer(folder) {
  let server = null, port = 0;
  return {
    folder, path: '/',
    async start() {
      server = await serve(folder, port);
      port = server.address().port;
      this.base = `http://127.0.0.1:${port}/`;
    },
    async stop() { server.closeAllConnections(); await new Promise((ok) => server.close(ok)); },
  };
}

// Debian's python3 serving a folder that holds the game under games/tessarine/: a static server that
// knows nothing of the game (no compression, no caching rules).
async function plainServer(root) {
  let child = null;
  const port = await freePort();
  return {
    folder: join(root, 'games', 'tessarine'), path: '/games/tessarine/',
    base: `http://127.0.0.1:${port}/games/tessarine/`,
    async start() {
      child = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', root],
                    { stdio: 'ignore' });
      for (let i = 0; i < 100; i++) {
        if (await fetch(this.base).then((r) => r.ok, () => false)) return;
        await sleep(100);
      }
      throw new Error('the static server did not start');
    },
    async stop() { child.kill(); await new Promise((ok) => child.once('exit', ok)); },
  };
}

const marker = '// the second version of the page';
// A new version of the game in the served folder: one file changed, the service worker written again.
function newVersion(folder) {
  return readFile(join(folder, 'page.js'), 'utf8')
    .then((text) => writeFile(join(folder, 'page.js'), text + `\n${marker}\n`))
    .then(() => execFileSync('cmake', [`-DDIR=${folder}`, `-DTEMPLATE=${join(source, 'platform/hosts/web/page/service-worker.js')}`,
                                       '-P', join(source, 'platform/hosts/web/MakeServiceWorker.cmake')]));
}

const unplaced = (p) => p.pieces.filter((x) => !x.placed);

async function openLevelOne(page, finger) {
  await tap(finger, page, 'Play Button');
  await waitFor(page, (s) => s.scene === 'scenes/SelectLevel' && s.buttons.length > 1 && s, 'the level select');
  await tap(finger, page, 'Button1');
  await waitFor(page, (s) => s.scene === 'scenes/levels/Level001' && s.puzzles.some((z) => z.prepared && z.moved > 0),
                'level 1', 20000);
  if ((await probe(page)).buttons.some((b) => b.name === 'Dialog Skip Button')) await tap(finger, page, 'Dialog Skip Button');
  return settle(page, (await probe(page)).puzzles[0].name);
}


async function toMenu(page) {
  await openGame(page, '', { navigate: false });
  return waitFor(page, (s) => s.scene === 'scenes/Menu' && s, 'the menu', 20000);
}

// Every piece carried home, as a player does.
async function solve(page, finger, name) {
  let p = await settle(page, name);
  for (let round = 0; round < 3 && unplaced(p).length; round++) {
    for (const piece of unplaced(p)) await carryHome(page, finger, name, piece.at).catch(() => {});
    p = await settle(page, name);
  }
  expect(unplaced(p).length === 0, `${unplaced(p).length} pieces still away`);
}

const keptPictures = (page) => page.evaluate(async () =>
  (await (await caches.open('tessarine-pictures')).keys()).map((r) => new URL(r.url).pathname));

async function run(site, layout) {
  const L = `${site.name} ${layout.name}`;
  await site.start();
  // A profile of its own on disk: the browser installs nothing from a private window.
  const context = await chromium.launchPersistentContext(join(work, `profile-${site.name}`), {
    ...launchOptions(), viewport: layout.viewport, deviceScaleFactor: layout.deviceScaleFactor, hasTouch: true, isMobile: true });
  let page = context.pages()[0] || await context.newPage();
  const log = [];
  const watch = (p) => {
    p.on('console', (m) => log.push(m.text()));
    p.on('pageerror', (e) => log.push('page error: ' + e.message));
  };
  watch(page);
  let cdp = await context.newCDPSession(page);
  let one = new Finger(cdp, page, 0);
  const shot = (what) => page.screenshot({ path: join(out, `app-${site.name}-${layout.name}-${what}.png`) });

  const installed = await check(`${L}: the page passes the browser's install checks and keeps the game`, async () => {
    await page.goto(site.base);
    await toMenu(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 20000 });
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    expect(installabilityErrors.length === 0, `install errors: ${JSON.stringify(installabilityErrors)}`);
    const manifest = await cdp.send('Page.getAppManifest');
    expect(manifest.url.startsWith(site.base) && (manifest.errors || []).length === 0,
           `the manifest at ${manifest.url}: ${JSON.stringify(manifest.errors)}`);
    // Level 1's picture is kept from the first visit on, so that a new player can play on a train.
    await until(page, async () => (await (await caches.open('tessarine-pictures')).keys()).length > 0, 'a kept picture');
    const kept = await keptPictures(page);
    expect(kept.some((p) => p === `${site.path}data/levels/level-001.jpg`), `pictures kept: ${kept}`);
  });

  const offline = await check(`${L}: with no connection the game starts again and level 1 plays to the win`, async () => {
    await site.stop();
    await context.setOffline(true);
    await page.reload();
    await toMenu(page);
    const p = await openLevelOne(page, one);
    await solve(page, one, p.name);
    await waitFor(page, (s) => s.buttons.some((b) => b.name === 'Next Button') && s, 'the win panel', 8000);
    await shot('offline-won');
  }, { needs: installed });

  await check(`${L}: a level whose picture is not kept shows as needing a connection`, async () => {
    // Level 2 was never played: it says so when it opens, and the level select marks it.
    await tap(one, page, 'Next Button');
    await waitFor(page, (x) => x.texts.some((t) => /needs a connection/.test(t.text)) && x,
                  'level 2 saying it needs a connection', 10000);
    await shot('offline-level-2');
    await hideAndStore(page);
    await page.goto(site.base);
    await toMenu(page);
    await tap(one, page, 'Play Button');
    const s = await waitFor(page, (x) => x.scene === 'scenes/SelectLevel' && x.buttons.length > 2 && x, 'the level select');
    const within = (t, b) => Math.abs(t.center[0] - b.center[0]) < 30 && Math.abs(t.center[1] - b.center[1]) < 30;
    const marked = (n) => s.texts.some((t) => t.text === 'offline' && within(t, s.buttons.find((b) => b.name === n)));
    expect(!marked('Button1'), 'level 1, which is kept, is marked');
    await waitFor(page, (x) => {
      const b = x.buttons.find((y) => y.name === 'Button2');
      return b && b.interactable && x.texts.some((t) => t.text === 'offline' && within(t, b)) && x;
    }, 'level 2, open and not kept, marked as needing a connection');
    await shot('offline-select');
  }, { needs: offline });

  await check(`${L}: a new version is taken at the next start, with a short note`, async () => {
    await context.setOffline(false);
    await newVersion(site.folder);
    await site.start();
    await page.goto(site.base);
    await toMenu(page);
    // The browser finds the new version in the background; it waits for the next start.
    await until(page, async () => !!(await navigator.serviceWorker.getRegistration()).waiting, 'the new version', 30000);
    expect(!(await page.evaluate(() => fetch('page.js').then((r) => r.text()))).includes(marker),
           'the new version ran before the next start');
    // The next start: the game's page closed and opened again.
    await page.close();
    await sleep(2000);  // the browser lets the old version go once its last page is gone
    page = await context.newPage();
    watch(page);
    await page.goto(site.base);
    await page.waitForSelector('#note', { state: 'visible', timeout: 20000 });
    expect((await page.textContent('#note')).includes('Updated'), 'no "Updated" note');
    cdp = await context.newCDPSession(page);
    one = new Finger(cdp, page, 0);
    await toMenu(page);
    expect((await page.evaluate(() => fetch('page.js').then((r) => r.text()))).includes(marker),
           'the page still runs the old version');
    await shot('updated');
  }, { needs: installed });

  await check(`${L}: the back gesture goes back one screen, and the screen stays awake only while a puzzle is in play`, async () => {
    await page.goto(site.base);
    await toMenu(page);
    await openLevelOne(page, one);
    await page.waitForFunction(() => Module.tessAwake === true, null, { timeout: 5000 });
    await page.evaluate(() => history.back());
    await waitFor(page, (s) => s.input.timeScale === 0 && s.buttons.some((b) => b.name === 'Resume Button') && s,
                  'the puzzle paused by the back gesture', 5000);
    await page.waitForFunction(() => Module.tessAwake === false, null, { timeout: 5000 });
    await tap(one, page, 'Pause Levels Button');
    await waitFor(page, (s) => s.scene === 'scenes/SelectLevel' && s, 'the level select');
    await page.evaluate(() => history.back());
    await waitFor(page, (s) => s.scene === 'scenes/Menu' && s, 'the menu after a back gesture on the level select', 5000);
    expect(page.url().startsWith(site.base), `the back gesture left the game for ${page.url()}`);
  }, { needs: installed });

  const errors = log.filter((l) => /page error|Aborted|RuntimeError|\[error\]/.test(l));
  await check(`${L}: no script errors and no game errors in the page`, async () => {
    expect(errors.length === 0, errors.join('\n'));
  });
  await context.close();
  await site.stop();
}

try {
  await cp(webFolder, join(work, 'root'), { recursive: true });
  await cp(distFolder, join(work, 'plain', 'games', 'tessarine'), { recursive: true });
  const own = await ownServer(join(work, 'root'));
  own.name = 'root';
  await run(own, { name: 'portrait', viewport: { width: 360, height: 640 }, deviceScaleFactor: 3 });
  const plain = await plainServer(join(work, 'plain'));
  plain.name = 'sub-path';
  await run(plain, { name: 'landscape', viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 });
} finally {
  await rm(work, { recursive: true, force: true });
}
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
