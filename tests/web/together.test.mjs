// Play together in the browser: a room server started here (a free port), the page served with its
// /together handed to that server as on a host, and phone pages with real touches playing one table.
// A device's network can be cut: its browser context goes offline and the connections it has through
// the relay between the page server and the room server are cut, as a phone losing its network.
//   node together.test.mjs WEB_FOLDER OUTPUT_FOLDER NATIVE_BUILD_FOLDER
// NATIVE_BUILD_FOLDER is a build of the desktop game and the room server (bin/tessarine-server,
// bin/tessarine and its data, share/tessarine), e.g. build/asan.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { resolve } from 'node:path';
import { expect } from './checks.mjs';
import { startOnTestServer } from './touch.mjs';

const native = resolve(process.argv[4] || 'build/asan');
const serverBinary = `${native}/bin/tessarine-server`;
if (!existsSync(serverBinary)) {
  console.error(`together.test.mjs: no room server at ${serverBinary} (build the native game first)`);
  process.exit(2);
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
const { check, summary, server, base, browser } = await startOnTestServer('together.test.mjs', { together: relay.address });
const userAgent = await browser.newPage().then(async (p) => {
  const ua = await p.evaluate(() => navigator.userAgent);
  await p.close();
  return ua;
});

// A device of its own: a fresh profile, its name in its user agent so that the relay knows its
// connections.
async function device(name, viewport, options = {}) {
  const context = await browser.newContext({ viewport, userAgent: `${userAgent} tessarine-device/${name}`, ...options });
  const page = await context.newPage();
  return { name, context, page,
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

await browser.close();
server.close();
relay.server.close();
rooms.child.kill('SIGTERM');
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
