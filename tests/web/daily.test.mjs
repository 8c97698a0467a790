// The daily puzzle in the browser build, in headless Chromium with real touches, in a portrait and a
// landscape phone page: from the menu to the day's page (its pictures fetched when it first opens),
// today's puzzle cut from the date, one piece dragged home and kept over a reload, the page's Play
// button then reading Continue, and the statistics page. Screenshots go to the output folder.
//   node daily.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect, hideAndStore, steps } from './checks.mjs';
import { carryHome, Finger, launchOptions, openGame, probe, settle, tap, waitFor } from './touch.mjs';

const [webFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node daily.test.mjs WEB_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = resolve(outFolder);
await mkdir(out, { recursive: true });

const layouts = [
  { name: 'portrait', viewport: { width: 360, height: 640 }, deviceScaleFactor: 2 },
  { name: 'landscape', viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 },
];
const { check, summary } = steps();
const server = await serve(webFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch(launchOptions());
const onScreen = (s, at) => at[0] >= 0 && at[0] <= s.width && at[1] >= 0 && at[1] <= s.height;
const textOf = (s, name) => (s.buttons.find((b) => b.name === name) || {}).label;

async function toTheDaysPage(page, finger) {
  await waitFor(page, (s) => s.scene === 'scenes/Menu' && s.buttons.length > 0, 'the menu', 20000);
  await tap(finger, page, 'Daily Button');
  return waitFor(page, (s) => s.scene === 'scenes/DailyCalendar' && s.buttons.some((b) => b.name === 'Play Button') && s, "the day's page", 20000);
}
async function todaysPuzzle(page, finger) {
  await tap(finger, page, 'Play Button');
  const p = await waitFor(page, (s) => s.scene === 'scenes/Daily' && s.puzzles.find((z) => z.prepared && z.moved > 0),
                          "today's puzzle", 30000);
  return settle(page, p.name);
}

for (const layout of layouts) {
  const context = await browser.newContext({ viewport: layout.viewport, deviceScaleFactor: layout.deviceScaleFactor,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const shot = (what) => page.screenshot({ path: join(out, `${layout.name}-daily-${what}.png`) });
  const one = new Finger(await context.newCDPSession(page), page, 0);
  const L = layout.name;
  let name = '', placed = -1;

  const calendar = await check(`${L}: the menu's Daily puzzle button opens the day's page, its buttons on screen`, async () => {
    await openGame(page, base);
    const s = await toTheDaysPage(page, one);
    for (const b of s.buttons.filter((x) => x.interactable)) expect(onScreen(s, b.center), `${b.name} off screen at ${b.center}`);
    expect(textOf(s, 'Play Button') === 'Play', `the Play button reads ${textOf(s, 'Play Button')}`);
    await shot('calendar');
  });

  const playing = await check(`${L}: Play cuts today's puzzle, named for the date, and a piece goes home`, async () => {
    const p = await todaysPuzzle(page, one);
    name = p.name;
    expect(/^Daily_\d{4}-\d{2}-\d{2}$/.test(name), `the puzzle is named ${name}`);
    expect(p.pieces.length >= 48 && p.pieces.length <= 300, `${p.pieces.length} pieces`);
    const loose = p.pieces.filter((x) => !x.placed);
    placed = await carryHome(page, one, name, loose[0].at);
    await waitFor(page, (s) => { const z = s.puzzles.find((q) => q.name === name); return z && z.pieces[placed].placed; },
                  'the piece home', 4000);
    await shot('puzzle');
  }, { needs: calendar });

  await check(`${L}: after a reload the day's page says Continue and the piece is still home`, async () => {
    await hideAndStore(page);
    await page.reload();
    await openGame(page, '', { navigate: false });
    const s = await toTheDaysPage(page, one);
    expect(textOf(s, 'Play Button') === 'Continue', `the Play button reads ${textOf(s, 'Play Button')}`);
    const p = await todaysPuzzle(page, one);
    expect(p.name === name && p.pieces[placed].placed, `piece ${placed} of ${p.name} is away again`);
  }, { needs: playing });

  await check(`${L}: the statistics page counts the piece placed`, async () => {
    await page.reload();
    await openGame(page, '', { navigate: false });
    await toTheDaysPage(page, one);
    await tap(one, page, 'Statistics Button');
    const s = await waitFor(page, (x) => x.scene === 'scenes/Statistics' && x, 'the statistics', 10000);
    const pieces = s.texts.find((t) => t.text.startsWith('Pieces placed'));
    expect(pieces && / [1-9]\d*$/.test(pieces.text), `the pieces placed read ${pieces && pieces.text}`);
    await shot('statistics');
  }, { needs: playing });
  await context.close();
}

await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
