// The page around the game in headless Chromium: what it costs at rest (the browser's processor time
// over five seconds in the menu and in a level whose pieces lie still, under a tenth of a core), that a
// drag runs a game frame for every display frame, that every file the page asks for is there (its icon
// too), and how the chooser shows a photo picked on the device. Screenshots go to the output folder.
//   node page.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserCpu, expect } from './checks.mjs';
import { Finger, heldPiece, nextFrames, openGame, probe, settle, startOnTestServer, tap, waitFor } from './touch.mjs';

const { out, check, summary, server, base, browser } = await startOnTestServer('page.test.mjs');
const photo = fileURLToPath(new URL('../../app/data/levels/level-004.jpg', import.meta.url));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The share of one core the whole browser used over `seconds` of the page left alone.
async function restingCpu(seconds = 5) {
  await sleep(1500);  // what the last touch set going comes to rest
  const before = await browserCpu(browser);
  const started = Date.now();
  await sleep(seconds * 1000);
  return (await browserCpu(browser) - before) / ((Date.now() - started) / 1000);
}

// Display frames (the page's own animation frames) and game frames while `body` runs.
async function framesDuring(page, body) {
  await page.evaluate(() => {
    window.displayFrames = 0;
    window.counting = true;
    (function count() { if (window.counting) { window.displayFrames++; requestAnimationFrame(count); } })();
  });
  const game = await page.evaluate(() => Module.tessFrames);
  const started = Date.now();
  await body();
  const seconds = (Date.now() - started) / 1000;
  const [display, now] = await page.evaluate(() => { window.counting = false; return [window.displayFrames, Module.tessFrames]; });
  return { display, game: now - game, seconds };
}

const layouts = [
  { name: 'portrait', viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, cpu: true },
  { name: 'landscape', viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 },
];
for (const layout of layouts) {
  const L = layout.name;
  const context = await browser.newContext({ viewport: layout.viewport, deviceScaleFactor: layout.deviceScaleFactor,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const missing = [];
  page.on('response', (r) => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
  const cdp = await context.newCDPSession(page);
  const one = new Finger(cdp, page, 0);
  const shot = (what) => page.screenshot({ path: join(out, `page-${L}-${what}.png`) });

  const inMenu = await check(`${L}: the page and its icon load with every file it asks for`, async () => {
    await openGame(page, base);
    await waitFor(page, (s) => s.scene === 'scenes/Menu' && s, 'the menu', 15000);
    const icon = await page.evaluate(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      return link ? (await fetch(link.href)).status : 'no icon link';
    });
    expect(icon === 200, `the page's icon: ${icon}`);
    expect(missing.length === 0, `files missing: ${missing.join(', ')}`);
  });

  if (layout.cpu) {
    await check(`${L}: the menu at rest uses under a tenth of a core`, async () => {
      const share = await restingCpu();
      console.log(`     menu at rest: ${(share * 100).toFixed(1)} % of a core`);
      expect(share < 0.1, `the browser used ${(share * 100).toFixed(1)} % of a core in the menu at rest`);
    }, { needs: inMenu });

    const inLevel = await check(`${L}: a level at rest uses under a tenth of a core`, async () => {
      await tap(one, page, 'Play Button');
      await waitFor(page, (s) => s.scene === 'scenes/SelectLevel' && s.buttons.length > 1 && s, 'the level select');
      await tap(one, page, 'Button1');
      await waitFor(page, (s) => s.scene === 'scenes/levels/Level001' && s.puzzles.some((z) => z.prepared), 'level 1', 20000);
      if ((await probe(page)).buttons.some((b) => b.name === 'Dialog Skip Button')) await tap(one, page, 'Dialog Skip Button');
      await settle(page, (await probe(page)).puzzles[0].name);
      const share = await restingCpu();
      console.log(`     level at rest: ${(share * 100).toFixed(1)} % of a core`);
      expect(share < 0.1, `the browser used ${(share * 100).toFixed(1)} % of a core in a level at rest`);
    }, { needs: inMenu });

    await check(`${L}: a drag runs a game frame for every display frame`, async () => {
      const p = (await probe(page)).puzzles[0];
      const piece = p.pieces.find((x) => !x.placed);
      const s = await probe(page);
      await one.down(piece.at);
      expect(await heldPiece(page, p.name), `a finger at ${piece.at} picks up no piece`);
      const f = await framesDuring(page, async () => {
        for (let i = 1; i <= 90; i++)
          await one.move([piece.at[0] + 40 * Math.sin(i / 9), Math.min(s.height - 20, piece.at[1] + 30 * Math.sin(i / 13))]);
      });
      await one.up();
      console.log(`     dragging: ${(f.game / f.seconds).toFixed(1)} game frames a second, ` +
                  `${(f.display / f.seconds).toFixed(1)} display frames a second`);
      expect(f.game >= 0.9 * f.display, `${f.game} game frames for ${f.display} display frames while dragging`);
    }, { needs: inLevel });
  }

  await check(`${L}: a picked photo shows by its name and small beside the photo button, which keeps off the line`, async () => {
    await page.goto(base);
    await openGame(page, '', { navigate: false });
    await waitFor(page, (s) => s.scene === 'scenes/Menu' && s, 'the menu', 15000);
    await tap(one, page, 'Make Your Own Button');
    await waitFor(page, (x) => x.buttons.some((b) => b.name === 'Generate Button') && x, 'the chooser');
    await page.setInputFiles('#photo-file', photo);
    const s = await waitFor(page, (x) => x.texts.some((t) => t.name === 'Source Label' && t.text === 'level-004.jpg') && x,
                            'the photo named on the source line');
    const shown = s.texts.filter((t) => t.text.includes('file:'));
    expect(shown.length === 0, `an address on the screen: ${JSON.stringify(shown)}`);
    await page.waitForSelector('#photo-thumb', { state: 'visible', timeout: 3000 });
    const thumb = await page.evaluate(() => document.getElementById('photo-thumb').naturalWidth);
    expect(thumb > 0, 'the thumbnail shows no picture');
    const button = await page.locator('#photo').boundingBox();
    const label = s.texts.find((t) => t.name === 'Source Label');
    const overlap = Math.min(button.y + button.height, label.center[1] + label.half[1]) -
                    Math.max(button.y, label.center[1] - label.half[1]);
    expect(overlap <= 0.5, `the photo button covers the source line by ${overlap.toFixed(1)} points`);
    await shot('photo-picked');
    // A bundled picture chosen again: the photo's thumbnail goes.
    await tap(one, page, (await probe(page)).buttons.find((b) => /^Picture( Frame)? \d/.test(b.name)).name);
    await page.waitForSelector('#photo-thumb', { state: 'hidden', timeout: 3000 });
  }, { needs: inMenu });
  await context.close();
}

await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
