// The browser build's memory as a phone's tab holds it, written down, not judged: the size of the wasm
// heap (it only grows, so its size is the high-water mark) with the menu up, and after a photo picked
// on the device is cut into a puzzle, each in a fresh page; with the ratio of the growth to the decoded
// photo (4 bytes a pixel, as the game decodes it).
//   node bench/web/memory.mjs WEB_FOLDER PHOTO.jpg WIDTH HEIGHT [OUTPUT.json] [--cols N --rows N]
// (after scripts/web --build; WEB_FOLDER is build/web/web; WIDTH × HEIGHT the photo's decoded size).
import { writeFile } from 'node:fs/promises';
import { chromium } from '../../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { Finger, launchOptions, openGame, probe, settle, tap, waitFor } from '../../tests/web/touch.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const positional = args.filter((a, i) => !a.startsWith('--') && !(args[i - 1] || '').startsWith('--'));
const [webFolder, photo, width, height, output = 'web-memory.json'] = positional;
const cols = option('--cols', 35), rows = option('--rows', 35);
if (!webFolder || !photo || !width || !height) {
  console.error('usage: node bench/web/memory.mjs WEB_FOLDER PHOTO.jpg WIDTH HEIGHT [OUTPUT.json] [--cols N --rows N]');
  process.exit(2);
}

const server = await serve(webFolder, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch(launchOptions());
const heap = (page) => page.evaluate(() => (typeof HEAP8 !== 'undefined' ? HEAP8 : Module.HEAP8).length);

// Each measure in a page of its own, as a player opens the game.
async function fresh(measure) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 3,
                                             hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const finger = new Finger(await context.newCDPSession(page), page, 0);
  try {
    return await measure(page, finger);
  } finally {
    await context.close();
  }
}

const result = { photo, decodedBytes: Number(width) * Number(height) * 4, cols, rows };
result.menuHeapBytes = await fresh(async (page) => {
  await openGame(page, base);
  await waitFor(page, (s) => s.scene === 'scenes/Menu' && s, 'the menu', 20000);
  return heap(page);
});
result.puzzleHeapBytes = await fresh(async (page, finger) => {
  await openGame(page, `${base}?cols=${cols}&rows=${rows}`);
  await page.setInputFiles('#photo-file', photo);
  await tap(finger, page, 'Generate Button');
  const p = await waitFor(page, (s) => s.puzzles.find((z) => z.prepared && z.moved > 0), 'the cut puzzle', 120000);
  await settle(page, p.name);
  result.pieces = (await probe(page)).puzzles.find((z) => z.name === p.name).pieces.length;
  return heap(page);
});
result.aboveMenuBytes = result.puzzleHeapBytes - result.menuHeapBytes;
result.aboveMenuPerDecoded = result.aboveMenuBytes / result.decodedBytes;

await writeFile(output, JSON.stringify(result, null, 2) + '\n');
console.log(JSON.stringify(result, null, 2));
await browser.close();
server.close();
