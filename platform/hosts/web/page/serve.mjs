// Serves the browser build's folder on 127.0.0.1, compressed where the browser accepts it (brotli before
// gzip; a file's own .br or .gz copy beside it, as the folder for static hosts has them, else compressed
// here once), with validators so that the browser's cache keeps the engine, the data and the level
// pictures between visits and asks only whether they changed.
//   node serve.mjs FOLDER [--port N]   (port 0: any free port; the address is printed on start)
import { createServer } from 'node:http';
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

export function serve(folder, port = 0) {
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
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const folder = args.find((a, i) => !a.startsWith('--') && args[i - 1] !== '--port');
  const at = args.indexOf('--port');
  const port = at >= 0 ? Number(args[at + 1]) : 8080;
  if (!folder) { console.error('usage: node serve.mjs FOLDER [--port N]'); process.exit(2); }
  const server = await serve(folder, port);
  console.log(`Tessarine is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
