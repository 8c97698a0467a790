// The browser build played in headless Chromium with real touches (the DevTools protocol's touch
// events, which the page receives like a phone's): in a portrait and a landscape phone page, through
// the splash the page shows while the game downloads and the menu into level 1 by the level select,
// drag a piece home with one finger, keep the half-done puzzle over a reload, win it, open the next
// level and find it open after a reload, then turn a piece with two fingers and pinch the view in a
// puzzle with rotation. Screenshots go to the output folder.
//   node play.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect, hideAndStore, steps } from './checks.mjs';
import { carryHome, Finger, heldPiece, launchOptions, nextFrames, openGame, probe, settle, tap, waitFor } from './touch.mjs';

const [webFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!webFolder) {
  console.error('usage: node play.test.mjs WEB_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = resolve(outFolder);
await mkdir(out, { recursive: true });

const layouts = [
  { name: 'portrait', viewport: { width: 360, height: 640 }, deviceScaleFactor: 3 },
  { name: 'landscape', viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 },
];

// A failed step skips the steps of its page that build on it, so that one fault is reported once.
const { check, summary } = steps();

const server = await serve(webFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch(launchOptions());

// A "photo on the device" for the photo picker.
const photo = fileURLToPath(new URL('../../app/data/levels/level-004.jpg', import.meta.url));
const unplaced = (p) => p.pieces.filter((x) => !x.placed);
const onScreen = (s, at) => at[0] >= 0 && at[0] <= s.width && at[1] >= 0 && at[1] <= s.height;

// The puzzle of this page's scene, once it is scattered and its pieces are at rest.
async function puzzleOf(page) {
  const p = await waitFor(page, (s) => s.puzzles.find((z) => z.prepared && z.moved > 0), 'a scattered puzzle', 20000);
  return settle(page, p.name);
}

// From the menu through the level select into level 1, past its first-visit dialog: the level's puzzle.
async function openLevelOne(page, finger) {
  await tap(finger, page, 'Play Button');
  const select = await waitFor(page, (s) => s.scene === 'scenes/SelectLevel' && s.buttons.length > 1 && s, 'the level select');
  await tap(finger, page, 'Button1');
  await waitFor(page, (s) => s.scene === 'scenes/levels/Level001' && s.puzzles.some((z) => z.prepared), 'level 1', 20000);
  const s = await probe(page);
  if (s.buttons.some((b) => b.name === 'Dialog Skip Button')) await tap(finger, page, 'Dialog Skip Button');
  return { select, puzzle: await puzzleOf(page) };
}

async function reloadToMenu(page) {
  await page.reload();
  return openGame(page, '', { navigate: false });
}

// Carries the piece a finger picks up at `piece`'s centre home and waits until it is placed: its index.
async function dragHome(page, finger, piece, name) {
  const i = await carryHome(page, finger, name, piece.at);
  await waitFor(page, (s) => {
    const p = s.puzzles.find((z) => z.name === name);
    return p && p.pieces[i].placed && p;
  }, `piece ${i} home`, 4000);
  return i;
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
  const L = layout.name;
  let puzzleName = '';
  let placedFirst = -1;

  const started = await check(`${L}: the splash shows while the game downloads and leads to the menu, laid out in points`, async () => {
    await page.goto(base);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module.tessFrames > 2, null,
                               { timeout: 60000 });
    // The page painted the game's splash picture while the game downloaded, so the game skipped its own.
    const painted = await page.evaluate(() => new Promise((done) => {
      new PerformanceObserver((list) => done(list.getEntries().map((e) => e.identifier)))
        .observe({ type: 'element', buffered: true });
      setTimeout(() => done([]), 2000);
    }));
    expect(painted.includes('splash'), `the page painted ${JSON.stringify(painted)}, not the splash picture`);
    expect(await page.evaluate(() => Module.arguments.includes('--splash-shown')), 'the game was not told the splash was seen');
    const menu = await waitFor(page, (s) => s.scene === 'scenes/Menu' && s.buttons.length > 0 && s, 'the menu', 15000);
    expect(menu.uiScale === layout.deviceScaleFactor, `UI scale ${menu.uiScale}, device pixel ratio ${layout.deviceScaleFactor}`);
    expect(Math.abs(menu.width - layout.viewport.width) < 1 && Math.abs(menu.height - layout.viewport.height) < 1,
           `the game sees ${menu.width} x ${menu.height} points in a ${layout.viewport.width} x ${layout.viewport.height} page`);
    for (const b of menu.buttons) expect(onScreen(menu, b.center), `${b.name} off screen at ${b.center}`);
    const scroll = await page.evaluate(() => [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]);
    expect(scroll[0] <= layout.viewport.width && scroll[1] <= layout.viewport.height, `the page scrolls: ${scroll}`);
    expect(!(await page.isVisible('#photo')), 'the photo button shows outside the chooser');
    await shot('menu');
  });

  const inLevel = await check(`${L}: taps open level 1 through the level select, its pieces scattered on screen`, async () => {
    const { select, puzzle } = await openLevelOne(page, one);
    const button = (n) => select.buttons.find((b) => b.name === n);
    expect(button('Button1').interactable && !button('Button2').interactable, 'a new player has only level 1 open');
    puzzleName = puzzle.name;
    const s = await probe(page);
    const away = puzzle.pieces.filter((x) => !onScreen(s, x.at));
    expect(away.length === 0, `pieces off screen: ${JSON.stringify(away)}`);
    expect(unplaced(puzzle).length === puzzle.pieces.length, 'every piece starts away from home');
    await shot('level');
  }, { needs: started });

  const dragged = await check(`${L}: one finger drags a piece home`, async () => {
    const p = (await probe(page)).puzzles[0];
    placedFirst = await dragHome(page, one, unplaced(p)[0], p.name);
    await shot('one-home');
  }, { needs: inLevel });

  const restored = await check(`${L}: the half-done puzzle is stored when the page is hidden and restored after a reload`, async () => {
    await hideAndStore(page);
    await reloadToMenu(page);
    const { puzzle } = await openLevelOne(page, one);
    expect(puzzle.name === puzzleName, `level 1 is ${puzzle.name} after the reload, was ${puzzleName}`);
    expect(puzzle.pieces[placedFirst].placed, `piece ${placedFirst} is away again after the reload`);
    expect(unplaced(puzzle).length === puzzle.pieces.length - 1, `${unplaced(puzzle).length} pieces away after the reload`);
  }, { needs: dragged });

  const won = await check(`${L}: every piece dragged home wins the level`, async () => {
    let p = await settle(page, puzzleName);
    const missed = [];
    for (let round = 0; round < 3 && unplaced(p).length; round++) {
      for (const piece of unplaced(p))
        await carryHome(page, one, puzzleName, piece.at).catch((e) => missed.push(e.message));
      p = await settle(page, puzzleName);
    }
    if (unplaced(p).length) await shot('not-won');
    expect(unplaced(p).length === 0,
           `${unplaced(p).length} pieces still away: ${JSON.stringify(unplaced(p))}; ${missed.join('; ')}`);
    const s = await waitFor(page, (x) => x.buttons.some((b) => b.name === 'Next Button') && x, 'the win panel', 8000);
    for (const b of s.buttons) expect(onScreen(s, b.center), `${b.name} off screen at ${b.center}`);
    await shot('won');
  }, { needs: restored });

  await check(`${L}: the next level opens from the win panel and stays open after a reload`, async () => {
    await tap(one, page, 'Next Button');
    await waitFor(page, (s) => s.scene === 'scenes/levels/Level002' && s, 'level 2', 20000);
    await hideAndStore(page);
    await reloadToMenu(page);
    await tap(one, page, 'Play Button');
    const select = await waitFor(page, (s) => s.scene === 'scenes/SelectLevel' && s.buttons.length > 2 && s, 'the level select');
    const button = (n) => select.buttons.find((b) => b.name === n);
    expect(button('Button2').interactable, 'level 2 is not open after the reload');
    expect(!button('Button3').interactable, 'level 3 is open without level 2 won');
    await shot('select-after-win');
  }, { needs: won });

  // A puzzle with rotation, as the page's query asks for it: a level picture cut 3 x 2, fetched by the
  // browser from the page's own server.
  const turning = await check(`${L}: two fingers turn a held piece`, async () => {
    await page.goto(`${base}?picture=${encodeURIComponent(base + 'data/levels/level-003.jpg')}&cols=3&rows=2&rotate`);
    await openGame(page, '', { navigate: false });
    const p = await puzzleOf(page);
    const at = unplaced(p)[0].at;
    const r = 60;
    await one.down(at);
    const piece = await heldPiece(page, p.name);
    expect(piece, `a finger at ${at} picks up no piece`);
    await two.down([at[0] + r, at[1]]);
    // Summed step by step: how far a twist turns depends on the frame time, and may pass a full turn.
    let turned = 0, last = piece.turn;
    for (let step = 1; step <= 10; step++) {
      const a = (step / 10) * (Math.PI / 2);
      await two.move([at[0] + r * Math.cos(a), at[1] - r * Math.sin(a)]);
      const held = await heldPiece(page, p.name);
      expect(held && held.i === piece.i, 'the turn dropped the piece');
      turned += ((((held.turn - last) % 360) + 540) % 360) - 180;
      last = held.turn;
    }
    await two.up();
    await one.up();
    expect(Math.abs(turned) > 20, `the piece turned by ${turned.toFixed(1)} degrees`);
    await shot('turned');
  }, { needs: started });

  await check(`${L}: a pinch apart zooms the view in, together zooms it out`, async () => {
    const s = await settle(page, (await probe(page)).puzzles[0].name).then(() => probe(page));
    // The fingers go down where no piece is, spread (or close) by `scale` about their midpoint, and
    // lift one after the other, in either order, as a player's do.
    async function pinch(scale, lifts) {
      const [a, b] = emptySpots(await probe(page));
      const mid = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
      const size = [s.width, s.height];
      const at = (p, t) => mid.map((v, k) => Math.min(size[k] - 4, Math.max(4, v + (p[k] - mid[k]) * t)));
      await one.down(a);
      await two.down(b);
      const held = await heldPiece(page, s.puzzles[0].name);
      expect(!held, `the pinch's fingers at ${a} and ${b} picked up piece ${held && held.i}`);
      for (let step = 1; step <= 10; step++) {
        const t = 1 + ((scale - 1) * step) / 10;
        await one.move(at(a, t));
        await two.move(at(b, t));
      }
      for (const finger of lifts) await finger.up();
      await nextFrames(page, 30);
      return (await probe(page)).camera;
    }
    const before = s.camera;
    const zoomedIn = await pinch(2, [two, one]);
    await shot('pinched');
    expect(zoomedIn < before - 0.05, `the view did not zoom in: half height ${before} before, ${zoomedIn} after`);
    const zoomedOut = await pinch(0.8, [one, two]);
    expect(zoomedOut > zoomedIn + 0.05, `the view did not zoom out: half height ${zoomedIn} before, ${zoomedOut} after`);
    expect(zoomedOut < before - 0.05, `the view went back to its start (${before}) when the pinch ended: ${zoomedOut}`);
  }, { needs: turning });

  const inChooser = await check(`${L}: in the chooser the photo button takes the place of the file hint`, async () => {
    await page.goto(base);
    await openGame(page, '', { navigate: false });
    await waitFor(page, (s) => s.scene === 'scenes/Menu' && s, 'the menu', 15000);
    await tap(one, page, 'Make Your Own Button');
    const s = await waitFor(page, (x) => x.buttons.some((b) => b.name === 'Generate Button') && x, 'the chooser');
    await page.waitForSelector('#photo', { state: 'visible', timeout: 3000 });
    const box = await page.locator('#photo').boundingBox();
    expect(box.x >= 0 && box.y >= 0 && box.x + box.width <= s.width && box.y + box.height <= s.height,
           `the photo button is outside the page: ${JSON.stringify(box)}`);
    const under = s.buttons.filter((b) => b.center[0] > box.x && b.center[0] < box.x + box.width &&
                                          b.center[1] > box.y && b.center[1] < box.y + box.height);
    expect(under.length === 0, `the photo button covers ${under.map((b) => b.name)}`);
    await shot('chooser');
  }, { needs: started });

  await check(`${L}: a photo picked on the device is cut into the puzzle`, async () => {
    await page.setInputFiles('#photo-file', photo);
    await tap(one, page, 'Generate Button');
    const p = await puzzleOf(page);
    expect(p.name.includes('level-004'), `the puzzle ${p.name} is not cut from the picked photo`);
    expect(!(await page.isVisible('#photo')), 'the photo button stays over the puzzle');
    await shot('photo-puzzle');
  }, { needs: inChooser });

  const errors = log.filter((l) => /page error|Aborted|RuntimeError|\[error\]/.test(l));
  await check(`${L}: no script errors and no game errors in the page`, async () => {
    expect(errors.length === 0, errors.join('\n'));
  });
  await context.close();
}

// ---- What a finger means on the table: a tap, a double tap, a turn of the phone -----------------------
{
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 3,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const one = new Finger(cdp, page, 0);
  const T = 'touch';
  // A quick tap as a finger makes it: down and up between two frames.
  const quickTap = async (at) => {
    const points = [{ x: at[0], y: at[1], id: 0, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: points });
  };
  let name = '';
  const ready = await check(`${T}: a 4 x 3 puzzle of the page's address`, async () => {
    await page.goto(`${base}?picture=${encodeURIComponent(base + 'data/levels/level-003.jpg')}&cols=4&rows=3`);
    await openGame(page, '', { navigate: false });
    name = (await puzzleOf(page)).name;
  });
  await check(`${T}: a tap on a piece leaves it where it lay`, async () => {
    const piece = unplaced(await settle(page, name))[0];
    await one.down(piece.at);
    await one.up();
    const after = (await settle(page, name)).pieces[piece.i];
    expect(Math.hypot(after.at[0] - piece.at[0], after.at[1] - piece.at[1]) < 2,
           `piece ${piece.i} went from ${piece.at} to ${after.at}`);
  }, { needs: ready });
  await check(`${T}: a double tap on the empty table zooms in`, async () => {
    const s = await probe(page);
    const [spot] = emptySpots(s);
    await quickTap(spot);
    await nextFrames(page, 3);
    await quickTap(spot);
    await nextFrames(page, 10);
    const now = (await probe(page)).camera;
    expect(now < s.camera - 0.05, `half height ${s.camera} before, ${now} after`);
    await page.screenshot({ path: join(out, 'touch-zoomed.png') });
  }, { needs: ready });
  await check(`${T}: turned to landscape, the scatter and the view take the new shape`, async () => {
    await page.setViewportSize({ width: 640, height: 360 });
    await nextFrames(page, 30);
    const s = await probe(page);
    const p = await settle(page, name);
    const xs = p.pieces.map((x) => x.at[0]);
    expect(Math.max(...xs) - Math.min(...xs) > 0.5 * s.width,
           `the pieces span ${Math.min(...xs)} to ${Math.max(...xs)} of ${s.width} points`);
    const away = p.pieces.filter((x) => !onScreen(s, x.at));
    expect(away.length === 0, `pieces off screen: ${JSON.stringify(away)}`);
    await page.screenshot({ path: join(out, 'touch-landscape.png') });
  }, { needs: ready });
  await context.close();
}

// Two points well apart that no piece covers (a pinch there moves the view, not a piece): of a grid
// over the table, the pair farthest from every piece's box.
function emptySpots(s) {
  const boxes = s.puzzles.flatMap((p) => p.pieces);
  const clearance = (c) => Math.min(...boxes.map((x) => Math.max(Math.abs(c[0] - x.at[0]) - x.half[0],
                                                                Math.abs(c[1] - x.at[1]) - x.half[1])));
  const candidates = [];
  for (let gx = 1; gx < 8; gx++)
    for (let gy = 3; gy < 9; gy++) candidates.push([(s.width * gx) / 8, (s.height * gy) / 10]);
  candidates.sort((p, q) => clearance(q) - clearance(p));
  const apart = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1]) > Math.min(s.width, s.height) / 3;
  let best = null;
  for (const a of candidates)
    for (const b of candidates)
      if (apart(a, b) && (!best || Math.min(clearance(a), clearance(b)) > best.score))
        best = { a, b, score: Math.min(clearance(a), clearance(b)) };
  return [best.a, best.b];
}

await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
