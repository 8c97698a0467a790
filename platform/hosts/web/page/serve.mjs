// Serves the browser build's folder on 127.0.0.1, compressed where the browser accepts it (brotli before
// gzip; a file's own .br or .gz copy beside it, as the folder for static hosts has them, else compressed
// here once), with validators so that the browser's cache keeps the engine, the data and the level
// pictures between visits and asks only whether they changed. With a room server for play together, the
// page's own /together is handed to it, so that the page and the rooms share one origin as the game
// expects; nothing else is forwarded, and only to that one address.
//   node serve.mjs FOLDER [--port N] [--together HOST:PORT]
//   (port 0: any free port; the address is printed on start)
import { createServer } from 'node:http';
import { connect } from 'node:net';
import { createHash } from 'node:crypto';
import { readFile, realpath, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.ogg': 'audio/ogg',
  '.wav': 'audio/wav', '.ttf': 'font/ttf', '.md': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
};
const compressible = new Set(['.html', '.js', '.mjs', '.wasm', '.data', '.json', '.wav', '.ttf', '.md', '.webmanifest']);

// "HOST:PORT" (a name, an IPv4 address or a bracketed IPv6 one) as { host, port }, or null.
export function roomServerAddress(text) {
  const m = /^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+):(\d{1,5})$/.exec(text || '');
  const port = m ? Number(m[2]) : 0;
  if (!m || port < 1 || port > 65535) return null;
  return { host: m[1].replace(/^\[|\]$/g, ''), port };
}

const kRoomPath = '/together';

function refuse(socket, status) {
  socket.end(`HTTP/1.1 ${status}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
}

// Hands a WebSocket upgrade of /together to the room server, the request as the browser sent it, and
// then passes the bytes both ways until either end closes.
function forwardToRooms(rooms, req, socket, head) {
  let path;
  try {
    path = new URL(req.url, 'http://localhost').pathname;
  } catch {
    path = null;
  }
  if (!rooms || path !== kRoomPath) { refuse(socket, '404 Not Found'); return; }
  let open = false;
  const upstream = connect(rooms.port, rooms.host);
  upstream.setNoDelay(true);
  socket.setNoDelay(true);
  upstream.on('connect', () => {
    open = true;
    let request = `${req.method} ${kRoomPath} HTTP/1.1\r\n`;
    for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) request += `${req.rawHeaders[i]}: ${req.rawHeaders[i + 1]}\r\n`;
    upstream.write(request + '\r\n');
    if (head && head.length) upstream.write(head);
    upstream.pipe(socket);
    socket.pipe(upstream);
  });
  upstream.on('error', (e) => {
    if (open) { socket.destroy(); return; }
    // The reason stays in the server's own output; the browser hears only that the rooms are not there.
    console.error(`The room server at ${rooms.host}:${rooms.port} cannot be reached: ${e.code || e.message}`);
    refuse(socket, '502 Bad Gateway');
  });
  // Either end gone: the other is ended once what it still has to send is out.
  upstream.on('close', () => { if (open) socket.end(); });
  socket.on('error', () => upstream.destroy());
  socket.on('close', () => upstream.end());
}

// `together`: the room server's "HOST:PORT", or none (a connection to /together is then refused).
export function serve(folder, port = 0, { together = null } = {}) {
  const rooms = together ? roomServerAddress(together) : null;
  if (together && !rooms) return Promise.reject(new Error(`not a room server's HOST:PORT: ${together}`));
  const root = resolve(folder);
  // Links are followed only while they stay inside the folder; the folder itself may be reached by one.
  const realRoot = realpath(root).catch(() => root);
  const inside = (top, file) => file === top || file.startsWith(top + sep);
  const cache = new Map();  // path -> { mtime, etag, body, br, gzip }
  // The copy beside the file, when it is there and not older than the file; else the file compressed here.
  const compressed = async (real, info, suffix, make) => {
    const copy = await realpath(real + suffix).catch(() => null);
    const beside = copy && inside(await realRoot, copy) ? await stat(copy).catch(() => null) : null;
    return beside && beside.isFile() && beside.mtimeMs >= info.mtimeMs ? readFile(copy) : make();
  };
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://localhost');
      let path;
      try {
        path = normalize(decodeURIComponent(url.pathname));
      } catch {
        res.writeHead(400, { 'Content-Type': 'text/plain' }).end('Bad request');
        return;
      }
      if (path.endsWith('/')) path += 'index.html';
      const file = join(root, path);
      if (!inside(root, file)) { res.writeHead(403).end(); return; }
      const real = await realpath(file).catch(() => null);
      const info = real && inside(await realRoot, real) ? await stat(real).catch(() => null) : null;
      if (!info || !info.isFile()) { res.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found'); return; }
      let entry = cache.get(file);
      if (!entry || entry.mtime !== info.mtimeMs) {
        const body = await readFile(real);
        const ext = extname(file).toLowerCase();
        const packs = compressible.has(ext);
        entry = {
          mtime: info.mtimeMs, body, type: types[ext] || 'application/octet-stream',
          etag: '"' + createHash('sha1').update(body).digest('hex').slice(0, 20) + '"',
          // Brotli's best takes seconds for the engine: here a quicker level, the copies beside the files the best.
          br: packs ? await compressed(real, info, '.br', () => brotliCompressSync(body, {
            params: { [constants.BROTLI_PARAM_QUALITY]: 9, [constants.BROTLI_PARAM_SIZE_HINT]: body.length } })) : null,
          gzip: packs ? await compressed(real, info, '.gz', () => gzipSync(body, { level: 9 })) : null,
        };
        cache.set(file, entry);
      }
      const headers = { 'Content-Type': entry.type, 'ETag': entry.etag, 'Cache-Control': 'no-cache',
                        'Vary': 'Accept-Encoding' };
      if (req.headers['if-none-match'] === entry.etag) { res.writeHead(304, headers).end(); return; }
      const accepts = req.headers['accept-encoding'] || '';
      const encoding = entry.br && /\bbr\b/.test(accepts) ? 'br' : entry.gzip && /\bgzip\b/.test(accepts) ? 'gzip' : null;
      const body = encoding ? entry[encoding === 'br' ? 'br' : 'gzip'] : entry.body;
      if (encoding) headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch (e) {
      // The reason stays in the server's own output: it may name the machine's folders.
      console.error(e);
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end('Server error');
    }
  });
  server.on('upgrade', (req, socket, head) => forwardToRooms(rooms, req, socket, head));
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const valueOf = (name) => { const at = args.indexOf(name); return at >= 0 ? args[at + 1] : undefined; };
  const folder = args.find((a, i) => !a.startsWith('--') && !['--port', '--together'].includes(args[i - 1]));
  const port = valueOf('--port') !== undefined ? Number(valueOf('--port')) : 8080;
  const together = valueOf('--together');
  if (!folder || (together !== undefined && !roomServerAddress(together))) {
    console.error('usage: node serve.mjs FOLDER [--port N] [--together HOST:PORT]');
    process.exit(2);
  }
  const server = await serve(folder, port, { together });
  console.log(`Tessarine is served at http://127.0.0.1:${server.address().port}/` +
              (together ? `, playing together through the room server at ${together}` : '') + ' (Ctrl+C stops)');
}
