// The page server answers only with files of its own folder: a malformed address is a bad request
// (never the server's own error text), and a link that leads out of the folder is not followed; a
// WebSocket upgrade of /together alone goes on to the room server it was given.
//   node --test serve.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, symlink, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from '../../platform/hosts/web/page/serve.mjs';

// The raw path is sent as it stands: a client library would mend or refuse the broken escapes.
function get(port, path) {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, method: 'GET' }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (body += chunk));
      res.on('end', () => done({ status: res.statusCode, body }));
    });
    req.on('error', fail);
    req.end();
  });
}

test('the page server keeps to its folder', async (t) => {
  const top = await mkdtemp(join(tmpdir(), 'tessarine-serve-'));
  const site = join(top, 'site');
  await mkdir(site);
  await writeFile(join(site, 'index.html'), 'the page');
  await writeFile(join(site, 'level.png'), 'a picture');
  await writeFile(join(top, 'secret.txt'), 'not for the page');
  await symlink(join(top, 'secret.txt'), join(site, 'out.txt'));
  await symlink(top, join(site, 'up'));
  await symlink(join(site, 'level.png'), join(site, 'same.png'));
  const server = await serve(site, 0);
  const { port } = server.address();
  t.after(async () => {
    server.close();
    await rm(top, { recursive: true, force: true });
  });

  const cases = [
    { path: '/', status: 200, body: 'the page' },
    { path: '/level%2Epng', status: 200, body: 'a picture' },
    { path: '/same.png', status: 200, body: 'a picture' },  // a link inside the folder is fine
    { path: '/%', status: 400 },
    { path: '/%E0%A4%A', status: 400 },
    { path: '/%zz.png', status: 400 },
    { path: '/out.txt', status: 404 },
    { path: '/up/secret.txt', status: 404 },
    { path: '/../secret.txt', status: 404 },
    { path: '/..%2fsecret.txt', status: 404 },
  ];
  for (const c of cases) {
    const answer = await get(port, c.path);
    assert.equal(answer.status, c.status, `${c.path}: ${answer.body}`);
    if (c.body) assert.equal(answer.body, c.body, c.path);
    assert.doesNotMatch(answer.body, /Error|not for the page/, c.path);
  }
});

// A file's .br or .gz copy beside it is what goes out when the browser accepts that encoding; without a
// copy the server compresses the file itself, and a copy that is a link out of the folder is not sent.
test('the page server sends the compressed copies beside a file', async (t) => {
  const { brotliDecompressSync, gunzipSync } = await import('node:zlib');
  const top = await mkdtemp(join(tmpdir(), 'tessarine-serve-'));
  const site = join(top, 'site');
  await mkdir(site);
  const engine = 'the engine '.repeat(200);
  await writeFile(join(site, 'engine.js'), engine);
  await writeFile(join(site, 'engine.js.br'), 'the brotli copy');
  await writeFile(join(site, 'engine.js.gz'), 'the gzip copy');
  await writeFile(join(site, 'page.js'), 'the page '.repeat(200));
  await writeFile(join(top, 'secret.br'), 'not for the page');
  await symlink(join(top, 'secret.br'), join(site, 'page.js.br'));
  const server = await serve(site, 0);
  const { port } = server.address();
  t.after(async () => {
    server.close();
    await rm(top, { recursive: true, force: true });
  });
  const fetchAs = (path, accept) => new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, headers: { 'Accept-Encoding': accept } }, (res) => {
      const parts = [];
      res.on('data', (c) => parts.push(c));
      res.on('end', () => done({ encoding: res.headers['content-encoding'], body: Buffer.concat(parts) }));
    });
    req.on('error', fail);
    req.end();
  });
  const cases = [
    { path: '/engine.js', accept: 'gzip, deflate, br', encoding: 'br', body: 'the brotli copy' },
    { path: '/engine.js', accept: 'gzip', encoding: 'gzip', body: 'the gzip copy' },
    { path: '/engine.js', accept: '', encoding: undefined, body: engine },
    { path: '/page.js', accept: 'br', encoding: 'br', body: 'the page '.repeat(200), unpack: brotliDecompressSync },
    { path: '/page.js', accept: 'gzip', encoding: 'gzip', body: 'the page '.repeat(200), unpack: gunzipSync },
  ];
  for (const c of cases) {
    const answer = await fetchAs(c.path, c.accept);
    assert.equal(answer.encoding, c.encoding, `${c.path} for "${c.accept}"`);
    assert.equal((c.unpack ? c.unpack(answer.body) : answer.body).toString(), c.body, `${c.path} for "${c.accept}"`);
  }
});

// A stand-in for the room server: it answers every upgrade, keeps the request line and the host it was
// sent, and sends back what it gets in capitals.
async function fakeRoomServer() {
  const { createServer: createTcp } = await import('node:net');
  const seen = [];
  const server = createTcp((socket) => {
    let text = '';
    const onHead = (chunk) => {
      text += chunk.toString('latin1');
      const end = text.indexOf('\r\n\r\n');
      if (end < 0) return;
      socket.off('data', onHead);
      const lines = text.slice(0, end).split('\r\n');
      const host = lines.find((l) => /^host:/i.test(l));
      seen.push({ line: lines[0], host: host && host.slice(5).trim() });
      socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n');
      const rest = text.slice(end + 4);
      if (rest) socket.write(rest.toUpperCase());
      socket.on('data', (c) => socket.write(c.toString('latin1').toUpperCase()));
    };
    socket.on('data', onHead);
    socket.on('error', () => {});
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, seen, address: `127.0.0.1:${server.address().port}` };
}

// An upgrade asked of the page server: the answer's status and, once upgraded, the reply to `say`.
function upgrade(port, path, say = 'hello rooms') {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, headers: {
      Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' } });
    req.on('upgrade', (res, socket) => {
      let reply = '';
      socket.on('data', (c) => {
        reply += c.toString('latin1');
        if (reply.length >= say.length) { socket.end(); done({ status: res.statusCode, reply }); }
      });
      socket.write(say);
    });
    req.on('response', (res) => { res.resume(); done({ status: res.statusCode }); });
    req.on('error', fail);
    req.end();
  });
}

test('the page server hands /together, and nothing else, to the one room server it was given', async (t) => {
  const site = await mkdtemp(join(tmpdir(), 'tessarine-serve-'));
  await writeFile(join(site, 'index.html'), 'the page');
  const rooms = await fakeRoomServer();
  const page = await serve(site, 0, { together: rooms.address });
  const alone = await serve(site, 0);
  const { port } = page.address();
  // A port nothing listens on: a room server that is not there.
  const gone = await fakeRoomServer();
  await new Promise((done) => gone.server.close(done));
  const unreachable = await serve(site, 0, { together: gone.address });
  t.after(async () => {
    for (const s of [page, alone, unreachable, rooms.server]) s.close();
    await rm(site, { recursive: true, force: true });
  });

  const cases = [
    { port, path: '/together', status: 101 },
    { port, path: '/together?room=x', status: 101 },
    { port, path: '/a/../together', status: 101 },  // the address as the browser would tidy it
    { port, path: '/together/', status: 404 },
    { port, path: '/together.html', status: 404 },
    { port, path: '/', status: 404 },
    { port, path: '/%', status: 404 },
    { port: alone.address().port, path: '/together', status: 404 },
    { port: unreachable.address().port, path: '/together', status: 502 },
  ];
  for (const c of cases) {
    const before = rooms.seen.length;
    const answer = await upgrade(c.port, c.path);
    assert.equal(answer.status, c.status, c.path);
    if (c.status === 101) {
      assert.equal(answer.reply, 'HELLO ROOMS', `${c.path}: the bytes pass both ways`);
      assert.equal(rooms.seen.length, before + 1, c.path);
      // Always the one path the room server answers, with the page's own host kept.
      assert.deepEqual(rooms.seen.at(-1), { line: 'GET /together HTTP/1.1', host: `127.0.0.1:${port}` }, c.path);
    } else {
      assert.equal(rooms.seen.length, before, `${c.path} reaches no room server`);
    }
  }
  // The page itself is still served beside the rooms.
  assert.equal((await get(port, '/')).body, 'the page');
  await assert.rejects(serve(site, 0, { together: 'http://127.0.0.1:8470' }), /HOST:PORT/);
});
