// What a first visit costs a player on a phone's connection, in headless Chromium: the folder for static
// hosts served by the game's own server (which sends the .br copies), the link held by the DevTools
// protocol to 9 Mbit/s down and 100 ms of latency. It measures the bytes sent before the menu shows,
// when the splash is first on screen, when the menu shows, and the same again on a second visit, when
// the service worker has the game. The figures are printed; the bounds are those a player feels.
//   node speed.test.mjs DIST_FOLDER [OUTPUT_FOLDER]
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect, steps, until } from './checks.mjs';
import { launchOptions } from './touch.mjs';

const [distFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!distFolder) {
  console.error('usage: node speed.test.mjs DIST_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = resolve(outFolder);
await mkdir(out, { recursive: true });
const { check, summary } = steps();

const link = { offline: false, latency: 100, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 };
const bounds = { bytes: 3e6, splash: 2000, menu: 4000, again: 1000 };

// Before any script of the page runs: notes, against the page's own clock (0 is the navigation), when
// each scene of the game first runs, looked at every display frame. The splash picture the page shows
// while the game loads reports when it was painted by itself (element timing).
function watchScenes() {
  window.tessSeen = {};
  const look = () => {
    try {
      if (window.Module && Module.calledRun) {
        const scene = JSON.parse(Module.ccall('tess_probe', 'string', [], [])).scene;
        if (scene && !(scene in window.tessSeen)) window.tessSeen[scene] = performance.now();
        if (scene === 'scenes/Menu') return;
      }
    } catch (e) { /* the game is not ready yet */ }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
  window.tessPainted = [];
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.tessPainted.push({ id: e.identifier, at: e.renderTime || e.loadTime });
    }).observe({ type: 'element', buffered: true });
  } catch (e) { /* no element timing */ }
}

// One visit on the throttled link: the bytes the page received over the network (compressed, headers
// and all) until the menu showed, per file, and when the splash and the menu showed.
async function visit(context, base, name) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', link);
  const files = new Map();  // request id -> { url, bytes, cached }
  let menuShown = false;
  cdp.on('Network.responseReceived', ({ requestId, response }) => {
    files.set(requestId, { url: response.url, bytes: 0, kept: response.fromServiceWorker || response.fromDiskCache });
  });
  cdp.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    const f = files.get(requestId);
    if (f && !menuShown) f.bytes = f.kept ? 0 : encodedDataLength;
  });
  await page.addInitScript(watchScenes);
  await page.goto(base, { waitUntil: 'commit' });
  // What the player looks at while the game downloads.
  await page.waitForFunction(() => window.tessPainted && window.tessPainted.length > 0, null, { timeout: 20000, polling: 50 })
    .catch(() => {});
  if (!(await page.evaluate(() => window.tessSeen['scenes/Menu'] !== undefined)))
    await page.screenshot({ path: join(out, `speed-${name.replace(/ /g, '-')}-loading.png`) });
  await page.waitForFunction(() => window.tessSeen && window.tessSeen['scenes/Menu'] !== undefined, null,
                             { timeout: 60000, polling: 50 });
  menuShown = true;
  const seen = await page.evaluate(() => ({ scenes: window.tessSeen, painted: window.tessPainted }));
  const splashPicture = seen.painted.find((p) => p.id === 'splash');
  const splashScene = seen.scenes['scenes/Splash'];
  const splash = Math.min(splashPicture ? splashPicture.at : Infinity, splashScene ?? Infinity);
  const sent = [...files.values()].filter((f) => f.bytes > 0).sort((a, b) => b.bytes - a.bytes);
  const bytes = sent.reduce((sum, f) => sum + f.bytes, 0);
  const figures = {
    visit: name, bytes, splashMs: Math.round(splash), menuMs: Math.round(seen.scenes['scenes/Menu']),
    splashPictureMs: splashPicture ? Math.round(splashPicture.at) : null,
    splashSceneMs: splashScene === undefined ? null : Math.round(splashScene),
    files: sent.map((f) => ({ file: new URL(f.url).pathname.replace(/^.*\//, ''), bytes: f.bytes })),
  };
  console.log(`     ${name}: ${(bytes / 1e6).toFixed(2)} MB sent before the menu; splash on screen at ` +
              `${figures.splashMs} ms (the page's picture ${figures.splashPictureMs ?? '-'} ms, the game's splash ` +
              `${figures.splashSceneMs ?? '-'} ms), the menu at ${figures.menuMs} ms`);
  for (const f of figures.files.slice(0, 6)) console.log(`       ${f.file}: ${f.bytes} bytes`);
  await page.screenshot({ path: join(out, `speed-${name.replace(/ /g, '-')}-menu.png`) });
  await cdp.detach();
  return { page, figures };
}

const work = await mkdtemp(join(tmpdir(), 'tessarine-speed-'));
const server = await serve(distFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const context = await chromium.launchPersistentContext(join(work, 'profile'), {
  ...launchOptions(), viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
const report = [];
try {
  let first = null;
  await check('a first visit on a 9 Mbit/s link: little to download, the splash soon, the menu in a few seconds', async () => {
    first = await visit(context, base, 'first visit');
    report.push(first.figures);
    const f = first.figures;
    expect(f.bytes <= bounds.bytes, `${f.bytes} bytes sent before the menu (at most ${bounds.bytes})`);
    expect(f.splashMs <= bounds.splash, `the splash on screen at ${f.splashMs} ms (at most ${bounds.splash})`);
    expect(f.menuMs <= bounds.menu, `the menu at ${f.menuMs} ms (at most ${bounds.menu})`);
  });
  await check('a second visit shows the menu from the service worker within a second', async () => {
    const page = first ? first.page : await context.newPage();
    if (!first) await page.goto(base);
    // The game kept on the device: every file of this version in its cache, the page under the worker.
    await until(page, async () => navigator.serviceWorker.controller &&
                        (await caches.keys()).some((k) => k.startsWith('tessarine-game-')), 'the game kept', 30000);
    await page.close();
    const again = await visit(context, base, 'second visit');
    report.push(again.figures);
    const f = again.figures;
    expect(f.menuMs <= bounds.again, `the menu at ${f.menuMs} ms (at most ${bounds.again})`);
    await again.page.close();
  });
} finally {
  await writeFile(join(out, 'speed.json'), JSON.stringify({ link, bounds, visits: report }, null, 2) + '\n');
  await context.close();
  server.closeAllConnections();
  server.close();
  await rm(work, { recursive: true, force: true });
}
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; the figures in ${join(out, 'speed.json')}`);
process.exit(failures ? 1 : 0);
