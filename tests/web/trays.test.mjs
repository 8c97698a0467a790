// The piece trays of a 1,000-piece puzzle (40 x 25) in the browser build, in headless Chromium on a
// portrait phone page with real touches: a piece carried onto the "Sky" tray leaves the table and the tray
// counts it, the tray opened shows it, and a finger drags it out of the tray back onto the table where it
// lets it go. Screenshots go to the output folder.
//   node trays.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect, steps } from './checks.mjs';
import { Finger, heldPiece, launchOptions, nextFrames, openGame, probe, tap, waitFor } from './touch.mjs';

const [webFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node trays.test.mjs WEB_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = resolve(outFolder);
await mkdir(out, { recursive: true });
const { check, summary } = steps();

const server = await serve(webFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch(launchOptions());
const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 3,
                                           hasTouch: true, isMobile: true });
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
const finger = new Finger(cdp, page, 0);

const trayButton = (s, name) => s.buttons.find((b) => b.name.startsWith('Tray Button') && b.label.startsWith(name + ' '));
// The probe shows a label's line break as a space: "Sky 1".
const count = (s, name) => Number(trayButton(s, name).label.split(' ')[1]);

let puzzle = null;
const ready = await check('a 1,000-piece puzzle is cut, with the trays "Edges" and "Sky" in the bar', async () => {
  await openGame(page, `${base}?cols=40&rows=25`);
  await tap(finger, page, 'Picture 1');
  await tap(finger, page, 'Generate Button');
  puzzle = await waitFor(page, (s) => s.puzzles.find((p) => p.prepared && p.moved === 1000), 'the puzzle', 60000);
  await nextFrames(page, 90);
  const s = await waitFor(page, (x) => trayButton(x, 'Edges') && trayButton(x, 'Sky') && x, 'the trays');
  expect(count(s, 'Sky') === 0, `Sky holds ${count(s, 'Sky')}`);
  puzzle = s.puzzles.find((p) => p.prepared);
});

let carried = null;
const inTray = await check('a piece carried onto "Sky" leaves the table', async () => {
  const s = await probe(page);
  const mid = [s.width / 2, s.height / 2];
  const piece = puzzle.pieces.filter((x) => !x.placed && !x.grouped)
    .sort((a, b) => Math.hypot(a.at[0] - mid[0], a.at[1] - mid[1]) - Math.hypot(b.at[0] - mid[0], b.at[1] - mid[1]))[0];
  await finger.down(piece.at);
  const held = await heldPiece(page, puzzle.name);
  expect(held, `a finger at ${piece.at} picks up no piece`);
  carried = held;
  const to = trayButton(s, 'Sky').center;
  for (let i = 1; i <= 16; i++) {
    await finger.move([piece.at[0] + ((to[0] - piece.at[0]) * i) / 16, piece.at[1] + ((to[1] - piece.at[1]) * i) / 16]);
  }
  await nextFrames(page, 2);
  await finger.up();
  const after = await waitFor(page, (x) => count(x, 'Sky') === 1 && x, 'Sky to count the piece');
  const p = after.puzzles.find((z) => z.name === puzzle.name);
  expect(p.pieces[carried.i].grouped, 'the piece is still on the table');
  expect(!p.pieces[carried.i].placed, 'the piece went home instead');
  await page.screenshot({ path: join(out, 'trays-in-sky.png') });
}, { needs: ready });

await check('"Sky" opened, its piece is dragged out onto the table', async () => {
  const s = await probe(page);
  await finger.down(trayButton(s, 'Sky').center);
  await finger.up();
  await waitFor(page, (x) => x.texts.find((t) => t.name === 'Open Tray Title' && t.text === 'Sky (1)'), 'the open tray');
  await page.screenshot({ path: join(out, 'trays-open.png') });
  // The first cell: the open panel's grid starts 12 points in and 212 points down (the buttons above it).
  const cell = [12 + 32, 212 + 32];
  const to = [s.width / 2, s.height / 2];
  await finger.down(cell);
  for (let i = 1; i <= 12; i++) await finger.move([cell[0] + ((to[0] - cell[0]) * i) / 12, cell[1] + ((to[1] - cell[1]) * i) / 12]);
  const held = await heldPiece(page, puzzle.name);
  expect(held && held.i === carried.i, `the finger holds ${held ? held.i : 'nothing'}, not the piece from the tray`);
  await nextFrames(page, 2);
  await finger.up();
  const after = await waitFor(page, (x) => count(x, 'Sky') === 0 && x, 'Sky to be empty');
  expect(!after.texts.find((t) => t.name === 'Open Tray Title'), 'the tray stayed open');
  const piece = after.puzzles.find((z) => z.name === puzzle.name).pieces[carried.i];
  expect(!piece.grouped && !piece.placed, 'the piece is not loose on the table');
  const off = Math.hypot(piece.at[0] - to[0], piece.at[1] - to[1]);
  expect(off < 60, `the piece lies ${off} points from where the finger let it go`);
  await page.screenshot({ path: join(out, 'trays-taken-out.png') });
}, { needs: inTray });

await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
