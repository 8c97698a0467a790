// The browser build played in headless Chromium with real touches (the DevTools protocol's touch
// events, which the page receives like a phone's): in a portrait and a landscape phone page, tap into a
// puzzle, drag a piece home with one finger, win it, keep the progress over a reload, turn a piece with
// two fingers and pinch the view. Screenshots go to the output folder.
//   node play.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { Finger, launchOptions, openGame, probe, settle, tap, waitFor } from './touch.mjs';

const [webFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node play.test.mjs WEB_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = resolve(outFolder);
await mkdir(out, { recursive: true });

const layouts = [
  { name: 'portrait', viewport: { width: 360, height: 640 }, deviceScaleFactor: 3 },
  { name: 'landscape', viewport: { width: 740, height: 360 }, deviceScaleFactor: 2 },
];

let failures = 0, passes = 0;
async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    passes++;
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    failures++;
    console.log(`FAIL ${name}: ${e && e.stack ? e.stack : e}`);
  }
}
function expect(condition, what) {
  if (!condition) throw new Error(what);
}

const server = await serve(webFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = await mkdtemp(join(tmpdir(), 'tessarine-browser-'));
const browser = await chromium.launch(launchOptions());

// The puzzle of this page's game, once it is cut and scattered.
async function puzzleOf(page) {
  const p = await waitFor(page, (s) => s.puzzles.find((z) => z.prepared && z.moved > 0), 'a scattered puzzle', 20000);
  return settle(page, p.name);
}

async function dragHome(page, finger, piece) {
  await finger.drag(piece.at, piece.home, 14);
  return waitFor(page, (s) => s.puzzles[0].pieces[piece.i].placed && s.puzzles[0].pieces[piece.i], `piece ${piece.i} home`, 4000);
}

for (const layout of layouts) {
  const context = await browser.newContext({ viewport: layout.viewport, deviceScaleFactor: layout.deviceScaleFactor,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  const shot = (what) => page.screenshot({ path: join(out, `${layout.name}-${what}.png`) });
  const cdp = await context.newCDPSession(page);
  const one = new Finger(cdp, page, 0);
  const two = new Finger(cdp, page, 1);
  let puzzleName = '';

  await check(`${layout.name}: the page starts and draws the chooser in points`, async () => {
    const first = await openGame(page, base + '?cols=3&rows=2&rotate');
    expect(first.uiScale === layout.deviceScaleFactor, `UI scale ${first.uiScale}, device pixel ratio ${layout.deviceScaleFactor}`);
    expect(Math.abs(first.width - layout.viewport.width) < 1 && Math.abs(first.height - layout.viewport.height) < 1,
           `the game sees ${first.width} x ${first.height} points in a ${layout.viewport.width} x ${layout.viewport.height} page`);
    const scroll = await page.evaluate(() => [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]);
    expect(scroll[0] <= layout.viewport.width && scroll[1] <= layout.viewport.height, `the page scrolls: ${scroll}`);
    await shot('chooser');
  });

  await check(`${layout.name}: taps choose a picture and cut it into a scattered puzzle`, async () => {
    await tap(one, page, 'Picture 1');
    await tap(one, page, 'Generate Button');
    const p = await puzzleOf(page);
    puzzleName = p.name;
    expect(p.pieces.length === 6, `${p.pieces.length} pieces for 3 x 2`);
    await shot('scattered');
  });

  await check(`${layout.name}: one finger drags a piece home`, async () => {
    const p = (await probe(page)).puzzles[0];
    const piece = p.pieces.find((x) => !x.placed);
    const placed = await dragHome(page, one, piece);
    expect(placed.placed, 'the piece is home');
    await shot('one-home');
  });

  await check(`${layout.name}: the progress is stored when the page is hidden and read back after a reload`, async () => {
    const before = await page.evaluate(() => Module.tessStored || 0);
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction((n) => (Module.tessStored || 0) > n && !Module.tessStoring, before, { timeout: 5000 });
    await page.reload();
    await openGame(page, base + '?cols=3&rows=2&rotate', { navigate: false });
    const stored = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/data/prefs.store')));
    expect(stored.includes(puzzleName), `the stored prefs name the puzzle ${puzzleName}`);
    expect(stored.includes(puzzleName + '_Positions'), 'the stored prefs hold the loose pieces of the puzzle');
  });

  await check(`${layout.name}: every piece dragged home wins the puzzle`, async () => {
    await tap(one, page, 'Picture 1');
    await tap(one, page, 'Generate Button');
    let p = await puzzleOf(page);
    for (let round = 0; round < 3 && p.pieces.some((x) => !x.placed); round++) {
      for (const piece of p.pieces.filter((x) => !x.placed)) await one.drag(piece.at, piece.home, 10);
      p = await settle(page, p.name);
    }
    expect(p.pieces.every((x) => x.placed), `${p.pieces.filter((x) => !x.placed).length} pieces still away`);
    await waitFor(page, (s) => s.buttons.find((b) => b.name === 'Again Button'), 'the win panel', 8000);
    await shot('won');
  });

  await check(`${layout.name}: two fingers turn a held piece`, async () => {
    await tap(one, page, 'Again Button');
    const p = await puzzleOf(page);
    const piece = p.pieces.find((x) => !x.placed);
    const r = 60;
    await one.down(piece.at);
    await two.down([piece.at[0] + r, piece.at[1]]);
    for (let step = 1; step <= 10; step++) {
      const a = (step / 10) * (Math.PI / 2);
      await two.move([piece.at[0] + r * Math.cos(a), piece.at[1] - r * Math.sin(a)]);
    }
    const held = (await probe(page)).puzzles[0].pieces[piece.i];
    await two.up();
    await one.up();
    const turned = Math.abs((((held.turn - piece.turn) % 360) + 540) % 360 - 180);
    expect(turned > 20, `the piece turned by ${turned.toFixed(1)} degrees`);
    await shot('turned');
  });

  await check(`${layout.name}: a pinch zooms the view`, async () => {
    const s = await probe(page);
    const [a, b] = emptySpots(s);
    const before = s.camera;
    const mid = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
    await one.down(mid.map((v, k) => v + (a[k] - mid[k]) * 0.3));
    await two.down(mid.map((v, k) => v + (b[k] - mid[k]) * 0.3));
    for (let step = 1; step <= 10; step++) {
      const t = 0.3 + (0.7 * step) / 10;
      await one.move(mid.map((v, k) => v + (a[k] - mid[k]) * t));
      await two.move(mid.map((v, k) => v + (b[k] - mid[k]) * t));
    }
    await two.up();
    await one.up();
    const after = (await probe(page)).camera;
    expect(after < before - 0.05, `the view did not zoom in: half height ${before} before, ${after} after`);
    await shot('pinched');
  });

  const errors = log.filter((l) => /page error|Aborted|RuntimeError/.test(l));
  await check(`${layout.name}: no script errors in the page`, async () => {
    expect(errors.length === 0, errors.join('\n'));
  });
  await context.close();
}

// Two points well apart that no piece covers (a pinch there moves the view, not a piece).
function emptySpots(s) {
  const pieces = s.puzzles.flatMap((p) => p.pieces.map((x) => x.at));
  const candidates = [];
  for (let gx = 1; gx < 8; gx++)
    for (let gy = 2; gy < 8; gy++) candidates.push([(s.width * gx) / 8, (s.height * gy) / 9]);
  const clearance = (p) => Math.min(...pieces.map((q) => Math.hypot(p[0] - q[0], p[1] - q[1])));
  candidates.sort((p, q) => clearance(q) - clearance(p));
  const a = candidates[0];
  const b = candidates.filter((c) => Math.hypot(c[0] - a[0], c[1] - a[1]) > Math.min(s.width, s.height) / 3)[0];
  return [a, b];
}

await browser.close();
server.close();
await rm(profile, { recursive: true, force: true });
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
