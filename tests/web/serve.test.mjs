// The page server answers only with files of its own folder: a malformed address is a bad request
// (never the server's own error text), and a link that leads out of the folder is not followed.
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
