// Real touches for the browser tests: the DevTools protocol's touch events, sent like a phone's
// touch screen sends them (every finger that is down is listed in each event), one event per frame.
import { existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { steps } from './checks.mjs';

// The machine's Chromium (Debian's package), never a browser of the test tool's own. The tool gives
// each launch a new empty profile of its own.
export function launchOptions() {
  const candidates = [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/lib/chromium/chromium'].filter(Boolean);
  let executablePath = candidates.find((p) => existsSync(p));
  if (!executablePath) {
    try { executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(); } catch { /* none */ }
  }
  if (!executablePath) throw new Error('Chromium is not installed (scripts/setup --web installs it)');
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];
  // Its sandbox cannot start as root (CI runs as root); a user keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return { executablePath, headless: true, args };
}

// What the game reports of itself (see the browser build's probe).
// The start every test of the build folder shares: its folders from the command line, the game's page
// server on a free port (handing /together to the room server at `together`, "HOST:PORT", if given), and
// the machine's browser.
//   const { out, check, summary, server, base, browser } = await startOnTestServer('landscape.test.mjs');
export async function startOnTestServer(testName, { together = null } = {}) {
  const [webFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
  if (!webFolder) {
    console.error(`usage: node ${testName} WEB_FOLDER [OUTPUT_FOLDER]`);
    process.exit(2);
  }
  const out = resolve(outFolder);
  await mkdir(out, { recursive: true });
  const { check, summary } = steps();
  const server = await serve(webFolder, 0, { together });
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch(launchOptions());
  return { webFolder, out, check, summary, server, base, browser };
}

export async function probe(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('tess_probe', 'string', [], [])));
}

export async function nextFrames(page, n = 2) {
  await page.evaluate((count) => new Promise((done) => {
    let left = count;
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

// Polls the probe until `test` gives something truthy, which it returns.
export async function waitFor(page, test, what, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe(page);
    const found = test(last);
    if (found) return found;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; last seen: ${JSON.stringify(last).slice(0, 600)}`);
    await nextFrames(page, 3);
  }
}

// The puzzle `name` once its pieces have stopped moving (scatter and glides ended).
export async function settle(page, name) {
  let previous = '';
  for (let i = 0; i < 200; i++) {
    const p = (await probe(page)).puzzles.find((z) => z.name === name);
    const now = JSON.stringify(p && p.pieces.map((x) => [x.at, x.placed]));
    if (p && now === previous) return p;
    previous = now;
    await nextFrames(page, 6);
  }
  throw new Error(`the pieces of ${name} do not come to rest`);
}

export async function openGame(page, address, { navigate = true } = {}) {
  if (navigate) await page.goto(address);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.tessFrames > 2 && Module.calledRun,
                             null, { timeout: 60000 });
  return waitFor(page, (s) => s.buttons.length > 0 && s, 'the first scene', 20000);
}

// The fingers that are down on one page, sent together in every event.
class Touches {
  constructor(cdp) { this.cdp = cdp; this.down = new Map(); }
  points() { return [...this.down.entries()].map(([id, [x, y]]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })); }
  async send(type, changedId) {
    const points = this.points();
    // A start or a move lists every finger that is down; an end lists the lifted finger alone (the
    // browser lifts each finger that an end lists, whatever else is down).
    await this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' || type === 'touchCancel' ? points.filter((p) => p.id === changedId) : points,
    });
  }
}
const padOf = new WeakMap();

export class Finger {
  constructor(cdp, page, id) {
    if (!padOf.has(cdp)) padOf.set(cdp, new Touches(cdp));
    this.pad = padOf.get(cdp);
    this.page = page;
    this.id = id;
  }
  async down(at) {
    this.pad.down.set(this.id, at);
    await this.pad.send('touchStart', this.id);
    await nextFrames(this.page, 2);
  }
  async move(at) {
    this.pad.down.set(this.id, at);
    await this.pad.send('touchMove', this.id);
    await nextFrames(this.page, 1);
  }
  async up() {
    await this.pad.send('touchEnd', this.id);
    this.pad.down.delete(this.id);
    await nextFrames(this.page, 2);
  }
  // Down at `from`, along a straight line to `to` in `steps` moves, and up.
  async drag(from, to, steps = 12) {
    await this.down(from);
    for (let i = 1; i <= steps; i++) {
      const t = i / steps;
      await this.move([from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t]);
    }
    await nextFrames(this.page, 2);
    await this.up();
  }
}

// The piece a finger holds in the puzzle `name` (-1: none), and that piece as the probe sees it.
export async function heldPiece(page, name) {
  const p = (await probe(page)).puzzles.find((z) => z.name === name);
  return p && p.held >= 0 ? p.pieces[p.held] : null;
}

// Puts a finger down at `at` and carries what it picks up home, as a player does: watching the piece
// (which rides a little above the finger) and moving the finger until the piece is over its home.
// Returns the index of the piece it carried.
export async function carryHome(page, finger, name, at) {
  await finger.down(at);
  let piece = await heldPiece(page, name);
  if (!piece) {
    await finger.up();
    throw new Error(`a finger at ${at} picks up no piece of ${name}`);
  }
  const index = piece.i;
  let where = at;
  for (let round = 0; round < 4 && piece; round++) {
    const delta = [piece.home[0] - piece.at[0], piece.home[1] - piece.at[1]];
    if (Math.hypot(delta[0], delta[1]) < 1) break;
    const from = where;
    where = [from[0] + delta[0], from[1] + delta[1]];
    for (let i = 1; i <= 8; i++) await finger.move([from[0] + (delta[0] * i) / 8, from[1] + (delta[1] * i) / 8]);
    await nextFrames(page, 2);
    piece = await heldPiece(page, name);
  }
  await finger.up();
  return index;
}

// A tap on the button with this node name.
export async function tap(finger, page, name) {
  const button = await waitFor(page, (s) => s.buttons.find((b) => b.name === name && b.interactable), `the button ${name}`);
  await finger.down(button.center);
  await finger.up();
  await nextFrames(page, 3);
}
