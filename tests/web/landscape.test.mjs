// A puzzle in a landscape phone page with real touches (the DevTools protocol's touch events): the
// buttons keep to one short row along the top and every piece lies below it, two taps of a finger on the
// empty table zoom in as on a phone, the preview leaves the row of buttons free to use, and the pause
// panel lies below it. Screenshots go to the output folder.
//   node landscape.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { join } from 'node:path';
import { expect } from './checks.mjs';
import { Finger, nextFrames, openGame, probe, settle, startOnTestServer, tap, waitFor } from './touch.mjs';

const { out, check, summary, server, base, browser } = await startOnTestServer('landscape.test.mjs');

const hudNames = ['Hint Button', 'Edges Button', 'Preview Button', 'Fit Button', 'Pause Button', 'New Button',
                  'Reset Button'];
// Points from the top of the page; a button of the row is 36 points high.
const hudBottom = (s) => Math.max(...s.buttons.filter((b) => hudNames.includes(b.name)).map((b) => b.center[1] + 18));

// Where the bar of piece trays along the bottom begins (a row of 44-point buttons, 4 points in), or the
// page's foot where there is none.
const trayNames = ['New Tray Button', 'Arrange Button', 'Edges To Tray Button'];
const barTop = (s) => Math.min(s.height, ...s.buttons.filter((b) => trayNames.includes(b.name) || b.name.startsWith('Tray Button'))
  .map((b) => b.center[1] - 26));

// The point on the table between the buttons and the trays farthest from every piece.
function emptySpot(s, pieces) {
  const top = hudBottom(s), bottom = barTop(s);
  let best = null;
  for (let gx = 1; gx < 16; gx++)
    for (let gy = 1; gy < 8; gy++) {
      const c = [(s.width * gx) / 16, top + ((bottom - top) * gy) / 8];
      const clearance = Math.min(...pieces.map((x) => Math.max(Math.abs(c[0] - x.at[0]) - x.half[0],
                                                               Math.abs(c[1] - x.at[1]) - x.half[1])));
      if (!best || clearance > best.clearance) best = { c, clearance };
    }
  return best.c;
}

for (const viewport of [{ width: 844, height: 390 }, { width: 640, height: 360 }]) {
  const L = `${viewport.width} x ${viewport.height}`;
  const context = await browser.newContext({ viewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const one = new Finger(cdp, page, 0);
  let name = '';
  const ready = await check(`${L}: a 4 x 3 puzzle of the page's address`, async () => {
    await page.goto(`${base}?picture=${encodeURIComponent(base + 'data/levels/level-003.jpg')}&cols=4&rows=3`);
    await openGame(page, '', { navigate: false });
    const p = await waitFor(page, (s) => s.puzzles.find((z) => z.prepared && z.moved > 0), 'a scattered puzzle', 20000);
    name = p.name;
  });
  await check(`${L}: the buttons keep to a row along the top 15 % and every piece lies below it`, async () => {
    const p = await settle(page, name);
    const s = await probe(page);
    const row = s.buttons.filter((b) => hudNames.includes(b.name));
    expect(row.length === hudNames.length, `the buttons over the puzzle: ${row.map((b) => b.name)}`);
    for (const b of row) expect(b.center[1] + 18 <= 0.15 * s.height, `${b.name} at ${b.center} of ${s.height} points`);
    const under = p.pieces.filter((x) => x.at[1] - x.half[1] < hudBottom(s) || x.at[1] + x.half[1] > s.height);
    expect(under.length === 0, `pieces under the buttons or off the page: ${JSON.stringify(under)}`);
    await page.screenshot({ path: join(out, `landscape-${viewport.width}-scattered.png`) });
  }, { needs: ready });
  await check(`${L}: two taps of a finger on the empty table zoom in`, async () => {
    const p = await settle(page, name);
    const before = (await probe(page)).camera;
    const spot = emptySpot(await probe(page), p.pieces);
    await one.down(spot);
    await one.up();
    await one.down(spot);
    await one.up();
    await nextFrames(page, 10);
    const now = (await probe(page)).camera;
    expect(now < before - 0.05, `half height ${before} before, ${now} after two taps at ${spot}`);
    await tap(one, page, 'Fit Button');
    await nextFrames(page, 5);
    const fitted = (await probe(page)).camera;
    expect(Math.abs(fitted - before) < 1e-3, `Fit gave half height ${fitted}, the fitted view had ${before}`);
  }, { needs: ready });
  await check(`${L}: the preview leaves the buttons free: Fit keeps it up, Preview puts it away`, async () => {
    await tap(one, page, 'Preview Button');
    const shownPreview = (s) => s.buttons.some((b) => b.name === 'Preview Panel');
    expect(shownPreview(await probe(page)), 'the preview is not up');
    await page.screenshot({ path: join(out, `landscape-${viewport.width}-preview.png`) });
    await tap(one, page, 'Fit Button');
    expect(shownPreview(await probe(page)), 'a tap on Fit put the preview away');
    await tap(one, page, 'Preview Button');
    expect(!shownPreview(await probe(page)), 'a tap on Preview left the preview up');
  }, { needs: ready });
  await check(`${L}: the pause panel lies below the row of buttons`, async () => {
    await tap(one, page, 'Pause Button');
    const s = await waitFor(page, (x) => x.input.timeScale === 0 && x.buttons.some((b) => b.name === 'Resume Button') && x,
                            'the pause panel');
    const top = hudBottom(s);
    for (const n of ['Resume Button', 'Pause Reset Button', 'Pause New Button', 'Pause Menu Button']) {
      const b = s.buttons.find((x) => x.name === n);
      expect(b && b.center[1] - 21 > top, `${n} at ${b && b.center}, the buttons' row ends at ${top}`);
    }
    await page.screenshot({ path: join(out, `landscape-${viewport.width}-paused.png`) });
    await tap(one, page, 'Resume Button');
  }, { needs: ready });
  await context.close();
}

await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
