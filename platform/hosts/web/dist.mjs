// Writes the browser build as a folder for any static host: the build folder's files as they are (every
// address in them is relative, so the folder works at a site's root or under a sub-path), a .gz and a .br
// copy beside each large file that compresses (for a host that sends those as they are), and a note
// on what the host must do.
//   node dist.mjs BUILD_FOLDER DIST_FOLDER
import { cp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { extname, join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [from, to] = process.argv.slice(2);
if (!from || !to) {
  console.error('usage: node dist.mjs BUILD_FOLDER DIST_FOLDER');
  process.exit(2);
}
const compressible = new Set(['.html', '.js', '.wasm', '.data', '.json', '.webmanifest', '.txt']);
const large = 1024;  // smaller files gain nothing worth a second request's header

await rm(to, { recursive: true, force: true });
await cp(from, to, { recursive: true });

async function* files(dir) {
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* files(path);
    else if (entry.isFile()) yield path;
  }
}

let sent = 0, whole = 0;
for await (const file of files(to)) {
  const size = (await stat(file)).size;
  whole += size;
  if (!compressible.has(extname(file)) || size < large) { sent += size; continue; }
  const body = await readFile(file);
  const br = brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                                                  [constants.BROTLI_PARAM_SIZE_HINT]: body.length } });
  await writeFile(file + '.gz', gzipSync(body, { level: 9 }));
  await writeFile(file + '.br', br);
  sent += br.length;
  console.log(`${relative(to, file)}: ${size} bytes, ${br.length} as .br`);
}

await writeFile(join(to, 'HOSTING.txt'), `Tessarine, the browser build: put this folder on any static web host, at the root of a site or
under any path (every address in it is relative).

- .wasm files must be sent as application/wasm (most hosts do; without it the game still starts, a
  little slower), .webmanifest as application/manifest+json.
- Beside each large file are a .gz and a .br copy: a host that can send a precompressed file when the
  browser accepts it (Content-Encoding: br or gzip) saves most of the download; others just ignore them.
  Such a copy goes out with the type of the file itself (tessarine.wasm.br as application/wasm) and
  "Vary: Accept-Encoding".
- The game is an installable web app and keeps itself on the device (service-worker.js); it needs the
  page to be served over https (or from localhost).
- service-worker.js and version.txt are best sent with "Cache-Control: no-cache", so that a new version
  is found at the next visit.
`);
console.log(`${to}: ${whole} bytes, about ${sent} as sent with brotli`);
