// Keeps the game on the device: every file of one version of the game in a cache of that version (so
// that an old script never runs against new data), and each level's picture once it has been played
// (and, on a connection the browser does not mark as one to spare, the next few ahead). The build writes
// the version and the files in; a new version installs beside the old one and takes over once no page
// of the game is open, at the next start of the game.
'use strict';

const VERSION = '@VERSION@';
// Files of the game, relative to this script, each with a hash of its contents.
const FILES = @FILES@;
// Level pictures, fetched when their level opens: each is kept under its address and its hash, so
// that a picture changed by a new version is fetched again while an unchanged one stays.
const PICTURES = @PICTURES@;
const AHEAD = 2;  // level pictures fetched ahead of the one being played

const GAME_CACHE = 'tessarine-game-' + VERSION;
const PICTURE_CACHE = 'tessarine-pictures';
const scope = new URL('./', self.location).href;
const hashOf = (path) => PICTURES[path];
const pictureKey = (path) => scope + path + '?v=' + hashOf(path);

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(GAME_CACHE);
    // Straight from the server, not from the browser's own cache, which may still hold the old ones.
    await cache.addAll(Object.keys(FILES).map((path) => new Request(scope + path + '?v=' + FILES[path], { cache: 'reload' })));
    // The first level's picture too, so that a new player can play on a train after a first visit.
    const first = Object.keys(PICTURES).sort()[0];
    const pictures = await caches.open(PICTURE_CACHE);
    if (first && !(await pictures.match(pictureKey(first)))) {
      const response = await fetch(scope + first).catch(() => null);
      if (response && response.ok) await pictures.put(pictureKey(first), response);
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tessarine-game-') && name !== GAME_CACHE) await caches.delete(name);
    // Pictures that no level of this version shows any more go.
    const pictures = await caches.open(PICTURE_CACHE);
    const wanted = new Set(Object.keys(PICTURES).map(pictureKey));
    for (const request of await pictures.keys()) if (!wanted.has(request.url)) await pictures.delete(request);
    await self.clients.claim();
  })());
});

function pathOf(url) {
  return url.origin === self.location.origin && url.href.startsWith(scope) ? url.href.slice(scope.length).split('?')[0] : null;
}

async function fromGame(path) {
  const cache = await caches.open(GAME_CACHE);
  const kept = await cache.match(scope + path + '?v=' + FILES[path]);
  return kept || fetch(scope + path);
}

async function picture(path, event) {
  const cache = await caches.open(PICTURE_CACHE);
  const key = pictureKey(path);
  const kept = await cache.match(key);
  if (!kept) {
    const response = await fetch(new Request(scope + path, { cache: 'no-cache' }));
    if (response.ok) await cache.put(key, response.clone());
    event.waitUntil(fetchAhead(path, cache));
    return response;
  }
  event.waitUntil(fetchAhead(path, cache));
  return kept;
}

// The next levels' pictures, unless the browser says the connection is one to spare.
async function fetchAhead(path, cache) {
  const connection = self.navigator.connection;
  if (connection && (connection.saveData || connection.metered || /2g/.test(connection.effectiveType || ''))) return;
  const all = Object.keys(PICTURES).sort();
  const at = all.indexOf(path);
  for (const next of all.slice(at + 1, at + 1 + AHEAD)) {
    const key = pictureKey(next);
    if (await cache.match(key)) continue;
    try {
      const response = await fetch(scope + next);
      if (response.ok) await cache.put(key, response);
    } catch (e) { return; }  // offline again: the rest waits for the next time
  }
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  let path = pathOf(url);
  if (path === null) return;  // another site's picture ("Make your own"): the browser's own business
  if (path === '' && event.request.mode === 'navigate') path = 'index.html';
  if (path in FILES) event.respondWith(fromGame(path));
  else if (path in PICTURES) event.respondWith(picture(path, event));
});
