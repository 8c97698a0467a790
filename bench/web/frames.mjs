// Frame times of the browser build in headless Chromium, written down, not judged: how long the page
// takes to its first frame, how long a 35 x 35 cut holds the page, and the frame intervals
// (requestAnimationFrame) over a few seconds idle, while a finger drags a piece and while it pans the view,
// with the game's own work in each frame (its main loop's call) and what the last frame drew.
//   node bench/web/frames.mjs WEB_FOLDER [OUTPUT.json] [--cols N --rows N]
// (after scripts/web --build; WEB_FOLDER is build/web/web). Headless Chromium draws WebGL in software,
// so the figures are an upper bound of a phone's.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from '../../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { Finger, launchOptions, openGame, probe, settle, tap } from '../../tests/web/touch.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const positional = args.filter((a, i) => !a.startsWith('--') && !(args[i - 1] || '').startsWith('--'));
const [webFolder, output = 'web-frames.json'] = positional;
const cols = option('--cols', 35), rows = option('--rows', 35);
if (!webFolder) {
  console.error('usage: node bench/web/frames.mjs WEB_FOLDER [OUTPUT.json] [--cols N --rows N]');
  process.exit(2);
}

const server = await serve(webFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = await mkdtemp(join(tmpdir(), 'tessarine-bench-'));
const browser = await chromium.launch(launchOptions());
const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 3,
                                           hasTouch: true, isMobile: true });
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
const finger = new Finger(cdp, page, 0);

// Frame intervals over `ms`, while `during` runs alongside, and the game's work in those frames.
async function frames(ms, during = async () => {}) {
  await page.evaluate(() => {
    window.tessWork = [];
    if (window.tessWorkHooked) return;
    window.tessWorkHooked = true;
    let start = 0;
    Module.preMainLoop = () => { start = performance.now(); };
    Module.postMainLoop = () => { window.tessWork.push(performance.now() - start); };
  });
  const sampling = page.evaluate((span) => new Promise((done) => {
    const times = [];
    const end = performance.now() + span;
    const step = (t) => { times.push(t); if (t < end) requestAnimationFrame(step); else done(times); };
    requestAnimationFrame(step);
  }), ms);
  await during();
  const times = await sampling;
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const at = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))];
  const work = (await page.evaluate(() => window.tessWork)).sort((a, b) => a - b);
  const workAt = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
  return { frames: gaps.length, meanMs: gaps.reduce((a, b) => a + b, 0) / gaps.length, p50Ms: at(0.5), p95Ms: at(0.95),
           maxMs: gaps[gaps.length - 1], over50Ms: gaps.filter((g) => g > 50).length,
           workP50Ms: workAt(0.5), workP95Ms: workAt(0.95), workMaxMs: work[work.length - 1],
           // What the last frame drew, where the build tells it (an older one, measured beside, does not).
           drawn: await page.evaluate(() => (Module._tess_draw_stats
             ? JSON.parse(Module.ccall('tess_draw_stats', 'string', [], [])) : null)) };
}

const result = { cols, rows };
const loadStart = Date.now();
await openGame(page, `${base}?cols=${cols}&rows=${rows}`);
result.firstFrameMs = await page.evaluate(() => Module.tessFirstFrameMs);
result.pageReadyMs = Date.now() - loadStart;
result.chooserIdle = await frames(3000);

await tap(finger, page, 'Picture 1');
// The cut runs inside frames: the longest gap between two frames while it runs is how long the page
// stood still. Frames are sampled from before the tap, since the tap itself may return only when the
// cut is done, and only frame times are compared (a frame's time may lie before the moment it is asked for).
await page.evaluate(() => {
  const sampler = { last: 0, worst: 0, running: true };
  window.tessCutSampler = sampler;
  const step = (t) => {
    if (sampler.last) sampler.worst = Math.max(sampler.worst, t - sampler.last);
    sampler.last = t;
    if (sampler.running) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
});
const cutStart = Date.now();
await tap(finger, page, 'Generate Button');
await page.waitForFunction(() => JSON.parse(Module.ccall('tess_probe', 'string', [], []))
  .puzzles.some((p) => p.prepared && p.moved > 0), null, { polling: 'raf', timeout: 60000 });
result.cutMs = Date.now() - cutStart;
result.cutLongestFrameMs = await page.evaluate(() => {
  window.tessCutSampler.running = false;
  return window.tessCutSampler.worst;
});
const puzzle = (await probe(page)).puzzles.find((p) => p.prepared);
await settle(page, puzzle.name);
result.puzzleIdle = await frames(3000);
const piece = (await probe(page)).puzzles[0].pieces.find((x) => !x.placed);
result.puzzleDragging = await frames(3000, async () => {
  await finger.down(piece.at);
  for (let i = 0; i < 150; i++) {
    const a = (i / 150) * 4 * Math.PI;
    await finger.move([180 + 80 * Math.cos(a), 320 + 80 * Math.sin(a)]);
  }
  await finger.up();
});

// A finger on the frame's middle, where the pieces' homes lie and no loose piece does, pans the view.
const homes = (await probe(page)).puzzles[0].pieces.map((x) => x.home);
const frame = [homes.reduce((a, h) => a + h[0], 0) / homes.length, homes.reduce((a, h) => a + h[1], 0) / homes.length];
result.puzzlePanning = await frames(3000, async () => {
  await finger.down(frame);
  for (let i = 1; i <= 120; i++) await finger.move([frame[0] + 40 * Math.sin(i / 10), frame[1] + 30 * Math.sin(i / 15)]);
  await finger.up();
});

await writeFile(output, JSON.stringify(result, null, 2) + '\n');
console.log(JSON.stringify(result, null, 2));
await browser.close();
server.close();
await rm(profile, { recursive: true, force: true });
