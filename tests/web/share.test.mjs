// A puzzle shared by link, in headless Chromium with real touches: "Make your own" cuts a picture from
// the test server, Share on its pause panel hands on a link (the share sheet where the browser has one,
// else the clipboard), and the link opened on a second page, another device with nothing kept, shows the
// same pieces in the same places; a link that describes no puzzle opens the chooser with the reason.
// Portrait and landscape.
//   node share.test.mjs WEB_FOLDER OUTPUT_FOLDER
import { join } from 'node:path';
import { expect } from './checks.mjs';
import { Finger, openGame, probe, settle, startOnTestServer, tap, waitFor } from './touch.mjs';

const { out, check, summary, server, base, browser } = await startOnTestServer('share.test.mjs');
// The shared picture: one of the level pictures the build folder holds, from this server.
const picture = `${base}data/levels/level-002.jpg`;

const layouts = [
  { name: 'portrait', viewport: { width: 360, height: 640 }, deviceScaleFactor: 2 },
  { name: 'landscape', viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 },
];

// A phone of its own: a fresh profile (nothing kept), touches, and a clipboard the page may use.
async function device(layout) {
  const context = await browser.newContext({ viewport: layout.viewport, deviceScaleFactor: layout.deviceScaleFactor,
                                             hasTouch: true, isMobile: true });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  return { context, page, finger: new Finger(cdp, page, 0) };
}

const puzzleOf = (state) => state.puzzles.find((p) => p.prepared && p.pieces.length > 0);
const where = (p) => p.pieces.map((x) => [x.i, x.at[0], x.at[1], x.placed]);

for (const layout of layouts) {
  const L = layout.name;
  let link = '', made = null;
  const first = await device(layout);
  const shared = await check(`${L}: Share on the pause panel hands on a link to the puzzle in play`, async () => {
    const { page, finger } = first;
    await openGame(page, `${base}?picture=${encodeURIComponent(picture)}&cols=4&rows=3&rotate&style=varied`);
    const cut = await waitFor(page, (s) => puzzleOf(s), 'the puzzle of the picture', 30000);
    made = await settle(page, cut.name);
    await tap(finger, page, 'Pause Button');
    await tap(finger, page, 'Share Button');
    link = await page.waitForFunction(() => Module.tessShared, null, { timeout: 5000 }).then((h) => h.jsonValue());
    expect(link.startsWith(`${base}#puzzle=1;`), `the link leads to this page: ${link}`);
    expect(link.includes(`;picture=${picture};cols=4;rows=3;rotate=1;style=varied;seed=`),
           `the link describes the puzzle: ${link}`);
    const sheet = await page.evaluate(() => typeof navigator.share === 'function');
    if (!sheet) {
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      expect(copied === link, `the clipboard holds the link (${copied})`);
    }
    const note = await waitFor(page, (s) => s.texts.find((t) => t.name === 'Share Note Text'), 'the note');
    expect(note.text === (sheet ? 'Choose where to send the link' : 'Link copied: paste it to a friend'),
           `the note says "${note.text}"`);
    await page.screenshot({ path: join(out, `share-${L}-shared.png`) });
  });

  await check(`${L}: the link opened on another device shows the same pieces in the same places`, async () => {
    const { page, context } = await device(layout);
    await openGame(page, link);
    const cut = await waitFor(page, (s) => puzzleOf(s), 'the shared puzzle', 30000);
    expect(cut.name === made.name, `the same puzzle: ${cut.name} against ${made.name}`);
    const there = await settle(page, cut.name);
    expect(there.pieces.length === made.pieces.length, `${there.pieces.length} pieces against ${made.pieces.length}`);
    const a = where(made), b = where(there);
    const off = a.filter((p, k) => Math.hypot(p[1] - b[k][1], p[2] - b[k][2]) > 0.5 || p[3] !== b[k][3]);
    expect(off.length === 0, `${off.length} pieces lie elsewhere: ${JSON.stringify(off.slice(0, 3))} against ` +
                              JSON.stringify(b.filter((p) => off.some((o) => o[0] === p[0])).slice(0, 3)));
    // The description leaves the address: a reload starts the game as usual.
    expect(await page.evaluate(() => location.hash) === '', 'the link stays out of the page\'s address');
    await page.screenshot({ path: join(out, `share-${L}-opened.png`) });
    await context.close();
  }, { needs: shared });
  await first.context.close();

  await check(`${L}: a link that describes no puzzle opens the chooser with the reason`, async () => {
    const { page, context } = await device(layout);
    await openGame(page, `${base}#puzzle=1;picture=file:///etc/passwd;cols=4;rows=3;seed=7;`);
    const reason = await waitFor(page, (s) => s.texts.find((t) => t.name === 'Source Label'), 'the chooser', 20000);
    expect(reason.text === 'The link\'s picture is not a web address (http or https)', `the chooser says "${reason.text}"`);
    expect(!puzzleOf(await probe(page)), 'no puzzle is cut');
    await context.close();
  });
}

await browser.close();
server.close();
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; screenshots in ${out}`);
process.exit(failures ? 1 : 0);
