// Puzzles of 1,000 (40 x 25) and 10,000 pieces (100 x 100) in the browser build, in headless Chromium on a
// portrait phone page with real touches: cut over frames, a piece picked up and dragged round the table,
// the view panned with a finger on the empty frame. It prints what the game's own work takes a frame (the
// page's main loop, from its start to its end: the puzzle, the scene and the drawing calls) and the frame
// intervals while dragging and panning, with what a frame of the drag drew; the steps check what the
// player sees happen. Headless Chromium draws WebGL in software, so the intervals are an upper bound of a
// phone's. Screenshots go to the output folder.
//   node big.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { join } from 'node:path';
import { expect } from './checks.mjs';
import { Finger, heldPiece, nextFrames, openGame, probe, startOnTestServer, tap, waitFor } from './touch.mjs';

const { out, check, summary, server, base, browser } = await startOnTestServer('big.test.mjs');
const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 3,
                                           hasTouch: true, isMobile: true });
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
const finger = new Finger(cdp, page, 0);

// Starts timing every frame: the game's work (its main loop's call) and the interval between frames.
async function startTiming() {
  await page.evaluate(() => {
    const t = { work: [], gaps: [], start: 0, last: 0 };
    window.tessTiming = t;
    if (!window.tessTimed) {
      window.tessTimed = true;
      const post = Module.postMainLoop;
      Module.preMainLoop = () => {
        const now = performance.now();
        if (window.tessTiming.last) window.tessTiming.gaps.push(now - window.tessTiming.last);
        window.tessTiming.last = now;
        window.tessTiming.start = now;
      };
      Module.postMainLoop = () => {
        window.tessTiming.work.push(performance.now() - window.tessTiming.start);
        if (post) post();
      };
    }
  });
}
async function stopTiming() {
  const t = await page.evaluate(() => {
    const got = { work: window.tessTiming.work.slice(), gaps: window.tessTiming.gaps.slice() };
    window.tessTiming = { work: [], gaps: [], start: 0, last: 0 };
    return got;
  });
  const figures = (v) => {
    const s = v.slice().sort((a, b) => a - b);
    const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
    return { frames: s.length, medianMs: +at(0.5).toFixed(2), p95Ms: +at(0.95).toFixed(2), maxMs: +s[s.length - 1].toFixed(2) };
  };
  return { work: figures(t.work), interval: figures(t.gaps) };
}

// What the last frame drew: sprites, drawing calls, and how many of them were shown from a still layer.
const drawStats = () => page.evaluate(() => JSON.parse(Module.ccall('tess_draw_stats', 'string', [], [])));

// Cuts a puzzle of cols x rows on a fresh page, drags a piece round the table and pans the view, and
// returns the figures.
async function play(cols, rows) {
  const count = cols * rows;
  const figures = {};
  let puzzle = null;
  const ready = await check(`a ${cols} x ${rows} puzzle is cut and scattered`, async () => {
    await openGame(page, `${base}?cols=${cols}&rows=${rows}`);
    await tap(finger, page, 'Picture 1');
    const started = Date.now();
    await tap(finger, page, 'Generate Button');
    // Looked at seldom: each look at 10,000 pieces costs a frame of its own.
    puzzle = await waitFor(page, (s) => s.puzzles.find((p) => p.prepared && p.moved === count), 'the puzzle', 120000);
    figures.cutMs = Date.now() - started;
    expect(puzzle.pieces.length === count, `${puzzle.pieces.length} pieces`);
    // The scatter's glides end.
    await nextFrames(page, 90);
    puzzle = (await probe(page)).puzzles.find((p) => p.prepared);
    const s = await probe(page);
    const inView = puzzle.pieces.filter((x) => x.at[0] >= 0 && x.at[0] <= s.width && x.at[1] >= 0 && x.at[1] <= s.height);
    expect(inView.length === count, `${count - inView.length} pieces lie outside the page`);
    await page.screenshot({ path: join(out, `big-${count}-scattered.png`) });
  });

  await check(`a piece of ${count} is dragged round the table`, async () => {
    // The piece nearest the page's middle, clear of the buttons. A touch lands on a whole point and a piece
    // of 10,000 is under two points wide: the finger goes on a whole point inside the piece.
    const s = await probe(page);
    const mid = [s.width / 2, s.height / 2];
    const spotOf = (x) => [Math.floor(x.at[0]), Math.floor(x.at[1])];
    const hits = (x) => spotOf(x).every((v, k) => x.at[k] - v < Math.min(x.half[k], 0.5) - 0.05);
    const piece = puzzle.pieces.filter((x) => !x.placed && hits(x))
      .sort((a, b) => Math.hypot(a.at[0] - mid[0], a.at[1] - mid[1]) - Math.hypot(b.at[0] - mid[0], b.at[1] - mid[1]))[0];
    expect(piece, 'no loose piece lies on a whole point');
    await finger.down(spotOf(piece));
    const held = await heldPiece(page, puzzle.name);
    expect(held, `a finger at ${spotOf(piece)} picks up no piece`);
    await startTiming();
    for (let i = 1; i <= 90; i++) {
      const a = (i / 90) * 4 * Math.PI;
      await finger.move([mid[0] + 100 * Math.cos(a), mid[1] + 120 * Math.sin(a)]);
      if (i === 60) figures.drawn = await drawStats();
    }
    figures.dragging = await stopTiming();
    await page.screenshot({ path: join(out, `big-${count}-dragging.png`) });
    const still = await heldPiece(page, puzzle.name);
    expect(still && still.i === held.i, 'the piece was let go during the drag');
    const moved = Math.hypot(still.at[0] - held.at[0], still.at[1] - held.at[1]);
    await finger.up();
    expect(moved > 20, `the held piece moved ${moved} points`);
  }, { needs: ready });

  await check(`the view of ${count} is panned with a finger on the empty frame`, async () => {
    puzzle = (await probe(page)).puzzles.find((p) => p.prepared);
    // The frame's middle, where the pieces' homes lie and no loose piece does.
    const homes = puzzle.pieces.map((x) => x.home);
    const frame = [homes.reduce((a, h) => a + h[0], 0) / homes.length, homes.reduce((a, h) => a + h[1], 0) / homes.length];
    const before = puzzle.pieces[0].at;
    await finger.down(frame);
    expect(!(await heldPiece(page, puzzle.name)), 'the finger picked up a piece instead');
    await startTiming();
    for (let i = 1; i <= 60; i++) await finger.move([frame[0] + (i <= 30 ? i : 60 - i) * 2, frame[1] + (i <= 30 ? i : 60 - i)]);
    for (let i = 1; i <= 30; i++) await finger.move([frame[0] - i * 2, frame[1]]);
    figures.panning = await stopTiming();
    await finger.up();
    await nextFrames(page, 4);
    const after = (await probe(page)).puzzles.find((p) => p.prepared).pieces[0].at;
    const shift = Math.hypot(after[0] - before[0], after[1] - before[1]);
    expect(shift > 20, `the table moved ${shift} points under the finger`);
    await page.screenshot({ path: join(out, `big-${count}-panned.png`) });
  }, { needs: ready });
  return figures;
}

const figures = { 1000: await play(40, 25), 10000: await play(100, 100) };
console.log('figures by piece count: ' + JSON.stringify(figures));
await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
