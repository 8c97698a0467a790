// Play together in the browser: a room server started here (a free port), the page served with its
// /together handed to that server as on a host, two phone pages with real touches (one upright, one
// turned) and the desktop game offscreen at one table. Anna makes a room with "Play together", Ben opens
// its link, the desktop game joins with --room; Anna's held piece shows under her marker on the others'
// screens and cannot be taken by Ben, her drop and a piece she sends home arrive everywhere, and after her
// network drops she comes back to the same table. A device's network is cut as a phone loses it: its
// browser context goes offline and its connections through the relay between the page server and the
// room server are cut. Screenshots of the pages and the desktop game go to the output folder.
//   node together.test.mjs WEB_FOLDER OUTPUT_FOLDER NATIVE_BUILD_FOLDER
// NATIVE_BUILD_FOLDER is a build of the desktop game and the room server (bin/tessarine-server,
// bin/tessarine and its data, share/tessarine), e.g. build/asan.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect } from './checks.mjs';
import { Finger, carryHome, nextFrames, openGame, probe, settle, startOnTestServer, tap, waitFor } from './touch.mjs';

const native = resolve(process.argv[4] || 'build/asan');
const serverBinary = `${native}/bin/tessarine-server`;
const gameBinary = `${native}/bin/tessarine`;
for (const program of [serverBinary, gameBinary]) {
  if (!existsSync(program)) {
    console.error(`together.test.mjs: no ${program} (build the native game and the room server first)`);
    process.exit(2);
  }
}

// The room server, its holds let go one second after a player drops out.
function startRoomServer() {
  const child = spawn(serverBinary, ['--port', '0', '--release-ms', '1000'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  child.stderr.on('data', (c) => log.push(c.toString()));
  return new Promise((done, fail) => {
    let text = '';
    child.stdout.on('data', (c) => {
      text += c.toString();
      const m = /Listening on ([\d.]+):(\d+)/.exec(text);
      if (m) done({ child, log, host: m[1], port: Number(m[2]) });
    });
    child.once('exit', (code) => fail(new Error(`the room server stopped (${code}): ${log.join('')}`)));
  });
}

// Between the page server and the room server: passes every connection on, and cuts those of a device
// (named in its browser's user agent) while it is offline.
function startRelay(rooms) {
  const live = new Map();  // device -> sockets
  const offline = new Set();
  const relay = createServer((socket) => {
    socket.on('error', () => {});
    socket.once('data', (first) => {
      const device = (/tessarine-device\/(\w+)/.exec(first.toString('latin1')) || [])[1] || '';
      if (offline.has(device)) { socket.destroy(); return; }
      const upstream = connect(rooms.port, rooms.host, () => {
        upstream.write(first);
        socket.pipe(upstream);
        upstream.pipe(socket);
      });
      upstream.on('error', () => socket.destroy());
      upstream.on('close', () => socket.destroy());
      socket.on('close', () => upstream.destroy());
      if (!live.has(device)) live.set(device, new Set());
      live.get(device).add(socket);
      socket.on('close', () => live.get(device).delete(socket));
    });
  });
  return new Promise((done) => relay.listen(0, '127.0.0.1', () => done({
    server: relay,
    address: `127.0.0.1:${relay.address().port}`,
    cut(device) {
      offline.add(device);
      for (const s of live.get(device) || []) s.destroy();
    },
    mend(device) { offline.delete(device); },
  })));
}

const rooms = await startRoomServer();
const relay = await startRelay(rooms);
const { webFolder, out, check, summary, server, base, browser } = await startOnTestServer('together.test.mjs', { together: relay.address });
const userAgent = await browser.newPage().then(async (p) => {
  const ua = await p.evaluate(() => navigator.userAgent);
  await p.close();
  return ua;
});

// A device of its own: a fresh profile, its name in its user agent so that the relay knows its
// connections; a phone has a touch screen and a finger.
async function device(name, viewport, { phone = false } = {}) {
  const context = await browser.newContext({ viewport, userAgent: `${userAgent} tessarine-device/${name}`,
                                             ...(phone ? { deviceScaleFactor: 2, hasTouch: true, isMobile: true } : {}) });
  const page = await context.newPage();
  const finger = phone ? new Finger(await context.newCDPSession(page), page, 0) : null;
  return { name, context, page, finger,
    async offline() { await context.setOffline(true); relay.cut(name); },
    async online() { relay.mend(name); await context.setOffline(false); } };
}

// Text as the protocol writes it: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
const protocolText = (s) => encodeURIComponent(s).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());
const fields = (line) => Object.fromEntries(line.split(' ').slice(1).map((f) => f.split('=')));

// A player that speaks the protocol itself, from a page of its device through the page's own origin:
// what it was sent is kept in the page, in order.
class ProtocolPlayer {
  constructor(dev, name) { this.dev = dev; this.name = name; this.token = randomBytes(16).toString('hex'); this.seen = 0; }
  async open() {
    const { page } = this.dev;
    if (page.url() === 'about:blank') await page.goto(`${base}together-client`);  // any address of the origin
    await page.evaluate(() => new Promise((done, fail) => {
      const ws = new WebSocket(`${location.origin.replace(/^http/, 'ws')}/together`);
      window.received = window.received || [];
      window.closes = window.closes || [];
      ws.onmessage = (e) => window.received.push(e.data);
      ws.onclose = (e) => window.closes.push(`${e.code} ${e.reason}`);
      ws.onopen = () => { window.socket = ws; done(); };
      ws.onerror = () => fail(new Error('no connection'));
    }));
    await this.send(`hello v=1 name=${protocolText(this.name)} token=${this.token}`);
  }
  send(line) { return this.dev.page.evaluate((l) => window.socket.send(l), line); }
  // The next message from the server of type `type` (and passing `test`), after those already taken.
  async next(type, test = () => true, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const all = await this.dev.page.evaluate(() => window.received);
      for (; this.seen < all.length; this.seen++) {
        const line = all[this.seen];
        if (line.split(' ')[0] === type && test(fields(line))) { this.seen++; return fields(line); }
      }
      if (Date.now() > end) throw new Error(`${this.name} was sent no ${type}; last: ${all.slice(-3).join(' | ')}`);
      await new Promise((d) => setTimeout(d, 50));
    }
  }
  closes() { return this.dev.page.evaluate(() => window.closes); }
}

const puzzle = `puzzle=1;picture=${base}data/levels/level-002.jpg;cols=4;rows=3;rotate=0;style=varied;seed=417;`;

await check('a room made and joined through the page\'s own /together, and a player who loses the network comes back to it', async () => {
  const anna = new ProtocolPlayer(await device('anna', { width: 360, height: 640 }), 'Anna');
  const ben = new ProtocolPlayer(await device('ben', { width: 640, height: 360 }), 'Ben');
  await anna.open();
  await anna.send(`create puzzle=${protocolText(puzzle)} pieces=12`);
  const { room } = await anna.next('created');
  expect(/^[0-9A-Z]{8}$/.test(room), `a room code: ${room}`);
  await ben.open();
  await ben.send(`join room=${room}`);
  const welcome = await ben.next('welcome');
  await ben.next('table');
  await anna.next('joined', (f) => f.player === welcome.player);
  await anna.send('pick piece=5 x=1 y=2 turn=0');
  await anna.send('move piece=5 x=3.5 y=-1.25');
  const moved = await ben.next('moved', (f) => f.piece === '5');
  expect(moved.x === '3.5' && moved.y === '-1.25', `Ben sees the move: ${JSON.stringify(moved)}`);

  await ben.dev.offline();
  await anna.next('left', (f) => f.player === welcome.player);
  expect((await ben.closes()).length === 1, 'Ben\'s connection is gone');
  const again = ben.open().then(() => 'open', () => 'refused');
  expect(await again === 'refused', 'no connection while offline');
  await anna.send('drop piece=5 x=4 y=-1 turn=90 result=5:4:-1:90:0');
  await anna.next('dropped');

  await ben.dev.online();
  await ben.open();
  await ben.send(`join room=${room}`);
  const back = await ben.next('welcome');
  expect(back.player === welcome.player && back.colour === welcome.colour, `the same player: ${JSON.stringify(back)}`);
  const table = await ben.next('table');
  const piece5 = table.pieces.split(',')[5];
  expect(piece5.startsWith('4:-1:90:'), `the table Ben comes back to has Anna's drop: ${piece5}`);
  for (const p of [anna, ben]) await p.dev.context.close();
});

// The table as the room has it on one device: each piece's place on the table and whether it is home.
const puzzleOf = (s) => s.puzzles.find((p) => p.prepared && p.pieces.length > 0);
const tableOf = (s) => puzzleOf(s).pieces.map((p) => ({ at: p.table, placed: p.placed }));
const roomOf = (s) => s.together || {};
const inRoom = (s) => (roomOf(s).phase === 'in room' && puzzleOf(s) ? s : null);
// Places on the table are world units, the same on every device; the protocol keeps four decimals and
// the probe two.
const kSamePlace = 0.02;
function differences(a, b) {
  return a.map((p, i) => [i, p, b[i]]).filter(([, p, q]) => !q || p.placed !== q.placed ||
    Math.hypot(p.at[0] - q.at[0], p.at[1] - q.at[1]) > kSamePlace);
}
// Waits until every page shows the table of the first, piece for piece.
async function sameTables(pages, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const tables = [];
    for (const page of pages) tables.push(tableOf(await probe(page)));
    const off = tables.slice(1).map((t) => differences(tables[0], t)).flat();
    if (off.length === 0) return tables[0];
    if (Date.now() > end) throw new Error(`${what}: ${off.length} pieces differ, e.g. ${JSON.stringify(off.slice(0, 2))}`);
    await nextFrames(pages[0], 6);
  }
}
// A loose piece that a finger can reach on this screen, clear of the edges and the buttons, near the
// middle; and also in sight on the screens of `others` (their views of the table differ).
function reachablePiece(s, others = []) {
  const within = (t, at, margin) => at[0] > margin && at[0] < t.width - margin && at[1] > margin && at[1] < t.height - margin;
  const reach = (at) => within(s, at, 20) && s.buttons.every((b) => Math.hypot(b.center[0] - at[0], b.center[1] - at[1]) > 45);
  // In sight below the row of buttons, with room above it for the marker's name.
  const seen = (t, at) => within(t, at, 40) && at[1] > 90;
  const clear = (p) => reach(p.at) && others.every((t) => seen(t, puzzleOf(t).pieces[p.i].at));
  const free = puzzleOf(s).pieces.filter((p) => !p.placed && !p.grouped && clear(p));
  const middle = (p) => Math.hypot(p.at[0] - s.width / 2, p.at[1] - s.height / 2);
  free.sort((a, b) => middle(a) - middle(b));
  if (!free.length) throw new Error('no loose piece within reach');
  return free[0];
}
// Asks `test` (which may ask the page) until it gives something truthy, which it returns.
async function until(page, test, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const found = await test();
    if (found) return found;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await nextFrames(page, 3);
  }
}
async function fileAppears(path, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  while (!existsSync(path)) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; the desktop game (exit ${desktop.child.exitCode}): ${desktop.log.join("").slice(-2000)}`);
    await new Promise((d) => setTimeout(d, 100));
  }
}

const picture = `${base}data/levels/level-002.jpg`;
const anna = await device('anna', { width: 360, height: 640 }, { phone: true });
const ben = await device('ben', { width: 640, height: 360 }, { phone: true });
const shot = (d, name) => d.page.screenshot({ path: join(out, `together-${name}.png`) });
const desktopShot = (name) => join(out, `together-desktop-${name}.png`);
let room = '', link = '', annaName = '', annaNumber = -1, puzzleName = '';

const made = await check('Anna makes a room of her puzzle with "Play together" on the pause panel', async () => {
  const { page, finger } = anna;
  await openGame(page, `${base}?picture=${encodeURIComponent(picture)}&cols=4&rows=3`);
  puzzleName = (await waitFor(page, puzzleOf, 'Anna\'s puzzle', 30000)).name;
  await settle(page, puzzleName);
  await tap(finger, page, 'Pause Button');
  await tap(finger, page, 'Pause Together Button');
  await tap(finger, page, 'Make Room Button');
  const s = await waitFor(page, inRoom, 'the room', 20000);
  ({ room, link } = s.together);
  expect(/^[0-9A-Z]{8}$/.test(room), `a room's code: ${room}`);
  expect(link === `${base}#room=${room}`, `the room's link is this page's: ${link}`);
  const code = s.texts.find((t) => t.name === 'Room Code');
  expect(code && code.text.includes(room), `the panel shows the code: ${code && code.text}`);
  const me = s.together.players.find((p) => p.player === s.together.me);
  annaName = me.name;
  annaNumber = me.player;
  await shot(anna, 'anna-room');
  await tap(finger, page, 'Room Close Button');
  await tap(finger, page, 'Resume Button');
});

const joined = await check('Ben opens the room\'s link on his phone, turned, and finds the same table', async () => {
  const { page } = ben;
  await openGame(page, link);
  expect(await page.evaluate(() => location.hash) === '', 'the room\'s code leaves the page\'s address');
  const s = await waitFor(page, inRoom, 'Ben in the room', 30000);
  expect(s.together.room === room, `Ben is in room ${s.together.room}`);
  await sameTables([anna.page, ben.page], 'Ben\'s table against Anna\'s');
  await shot(ben, 'ben-joined');
}, { needs: made });

// The desktop game: joins with --room and waits, at the clock's pace, for what the pages do.
let desktop = null;
const desktopJoined = await check('the desktop game joins the room with --room CODE, offscreen', async () => {
  for (const name of ['joined', 'marker', 'home']) await rm(desktopShot(name), { force: true });
  const dir = await mkdtemp(join(tmpdir(), 'tessarine-together-'));
  const script = join(dir, 'together.script');
  // Frames count from the script's start, each wait putting off what comes after it.
  await writeFile(script, ['0 wait room', '0 wait still', `0 screenshot ${desktopShot('joined')}`,
                           '1 wait held', `21 screenshot ${desktopShot('marker')}`,
                           '22 wait home 1', `52 screenshot ${desktopShot('home')}`, '53 end', ''].join('\n'));
  const child = spawn(gameBinary, ['--offscreen', '--size', '1280x720', '--data', join(dir, 'data'), '--script', script,
                                   '--server', `ws://127.0.0.1:${rooms.port}/together`, '--room', room],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  child.stdout.on('data', (c) => log.push(c.toString()));
  child.stderr.on('data', (c) => log.push(c.toString()));
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
  desktop = { child, dir, log, exited };
  await waitFor(anna.page, (s) => (roomOf(s).players || []).filter((p) => p.online).length === 3 && s,
                'a third player in the room', 60000).catch((e) => { throw new Error(`${e.message}\nthe desktop game: ${log.join('').slice(-2000)}`); });
  await fileAppears(desktopShot('joined'), 'the desktop game at the table');
}, { needs: joined });

let held = -1;
const holding = await check('Anna holds a piece: her marker shows on it on Ben\'s screen and the desktop\'s, and follows her drag', async () => {
  const piece = reachablePiece(await probe(anna.page), [await probe(ben.page)]);
  held = piece.i;
  await anna.finger.down(piece.at);
  expect(puzzleOf(await probe(anna.page)).held === held, `Anna holds piece ${held}`);
  // The marker: Anna's name just above the piece she holds, on Ben's screen.
  const marker = async () => {
    const s = await probe(ben.page);
    const name = s.texts.find((t) => t.name === 'Marker Name' && t.text === annaName);
    const p = puzzleOf(s).pieces[held];
    return name && Math.abs(name.center[0] - p.at[0]) < 12 && name.center[1] < p.at[1] &&
           p.at[1] - name.center[1] < 50 ? name.center : null;
  };
  const first = await until(ben.page, marker, `Ben to see ${annaName}'s marker on piece ${held}`);
  for (let i = 1; i <= 10; i++) await anna.finger.move([piece.at[0] + 4 * i, piece.at[1] - 3 * i]);
  await until(ben.page, async () => {
    const at = await marker();
    return at && Math.hypot(at[0] - first[0], at[1] - first[1]) > 5;
  }, `Anna's marker to move on Ben's screen from ${first}`);
  await shot(ben, 'ben-marker');
  await fileAppears(desktopShot('marker'), 'the desktop game\'s picture of Anna\'s marker');
}, { needs: desktopJoined });

await check('a piece Anna holds cannot be taken by Ben', async () => {
  const s = await probe(ben.page);
  const at = puzzleOf(s).pieces[held].at;
  await ben.finger.down(at);
  for (let i = 1; i <= 6; i++) await ben.finger.move([at[0] - 6 * i, at[1] + 4 * i]);
  const b = puzzleOf(await probe(ben.page));
  expect(b.held !== held, `Ben's finger has piece ${b.held}`);
  expect(puzzleOf(await probe(anna.page)).held === held, 'Anna still holds it');
  await ben.finger.up();
  const who = (await probe(ben.page)).together.players.find((p) => p.player === annaNumber);
  expect(who.holding >= 0, `Ben's game has it held by Anna: ${JSON.stringify(who)}`);
}, { needs: holding });

await check('Anna\'s drop lands on every table where she let go, and a piece she sends home is home everywhere', async () => {
  await anna.finger.up();
  await waitFor(ben.page, (s) => roomOf(s).players.find((p) => p.player === annaNumber).holding < 0 && s,
                'Ben\'s game to have Anna holding nothing');
  await sameTables([anna.page, ben.page], 'Ben\'s table after Anna\'s drop');
  const home = await carryHome(anna.page, anna.finger, puzzleName, reachablePiece(await probe(anna.page)).at);
  await waitFor(anna.page, (s) => puzzleOf(s).pieces[home].placed, `piece ${home} home on Anna's table`);
  await waitFor(ben.page, (s) => puzzleOf(s).pieces[home].placed, `piece ${home} home on Ben's table`);
  await sameTables([anna.page, ben.page], 'Ben\'s table after the piece went home');
  await shot(anna, 'anna-home');
  const { code, signal } = await Promise.race([desktop.exited, new Promise((d) => setTimeout(() => d({ code: 'still running' }), 60000))]);
  const log = desktop.log.join('');
  expect(code === 0, `the desktop game ended with ${code} ${signal || ''}: ${log.slice(-1500)}`);
  expect(!/gave up|\[error\]/i.test(log), `the desktop game's script waited for every step: ${log.slice(-1500)}`);
  expect(existsSync(desktopShot('home')), 'the desktop game took its picture of the piece home');
}, { needs: holding });

await check('Anna\'s network drops and comes back: she is the same player at the same table, with what Ben did meanwhile', async () => {
  if (anna.finger.pad.down.size) await anna.finger.up();  // an earlier step may have left it down
  await anna.offline();
  await waitFor(anna.page, (s) => roomOf(s).phase === 'lost' && s, 'Anna\'s game to see the connection lost', 15000);
  await waitFor(ben.page, (s) => (roomOf(s).players || []).some((p) => p.player === annaNumber && !p.online) && s,
                'Ben to see Anna gone', 15000);
  await shot(anna, 'anna-offline');
  const piece = reachablePiece(await probe(ben.page));
  await ben.finger.drag(piece.at, [piece.at[0] + 40, piece.at[1] + 30], 10);
  await settle(ben.page, puzzleName);
  await new Promise((d) => setTimeout(d, 1500));  // Anna's game tries again, in vain, meanwhile
  expect(roomOf(await probe(anna.page)).phase === 'lost', 'no way back while offline');
  await anna.online();
  const s = await waitFor(anna.page, inRoom, 'Anna back in the room', 20000);
  expect(s.together.me === annaNumber && s.together.room === room, `the same player in the same room: ${JSON.stringify(s.together)}`);
  const table = await sameTables([ben.page, anna.page], 'Anna\'s table after she came back');
  expect(table[piece.i].at.length === 2, 'the piece Ben moved is on the table');
  await shot(anna, 'anna-back');
  await shot(ben, 'ben-back');
}, { needs: made });

await check('a room that is not there, and a page whose host has no room server, say why on the Join screen', async () => {
  const visitor = await device('visitor', { width: 360, height: 640 }, { phone: true });
  await openGame(visitor.page, `${base}#room=ZZZZZZZZ`);
  const gone = await waitFor(visitor.page, (s) => s.texts.find((t) => t.name === 'Join Status' && /No room|Cannot/.test(t.text)),
                             'the Join screen\'s answer', 20000);
  expect(gone.text === 'No room has the code ZZZZZZZZ', `the Join screen says "${gone.text}"`);
  const alone = await serve(webFolder, 0);
  await openGame(visitor.page, `http://127.0.0.1:${alone.address().port}/#room=${room}`);
  const none = await waitFor(visitor.page, (s) => s.texts.find((t) => t.name === 'Join Status' && /Cannot/.test(t.text)),
                             'the Join screen\'s answer', 20000);
  expect(none.text.startsWith('Cannot join: Cannot reach the server'), `the Join screen says "${none.text}"`);
  await visitor.page.screenshot({ path: join(out, 'together-no-server.png') });
  alone.close();
  await visitor.context.close();
});

if (desktop) {
  if (desktop.child.exitCode === null) desktop.child.kill('SIGTERM');
  await rm(desktop.dir, { recursive: true, force: true });
}
await browser.close();
server.close();
relay.server.close();
rooms.child.kill('SIGTERM');
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
