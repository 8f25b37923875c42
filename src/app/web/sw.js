// The page's service worker: keeps one build of the page (its html, script,
// wasm, data, manifest and icons) in a cache named after that build, and
// answers the page's own requests from it, so the game opens and plays with
// no network. The build's finishing step writes the version and the file
// list in.
//
// One build at a time, never a mix: a new build's worker fills its own cache
// completely (each file checked with the server, so the browser's HTTP cache
// can give only what the server still has: a first visit downloads nothing
// twice) before it can take over, waits until
// no page of the old build is open (no skipWaiting), and on taking over
// deletes every older cache. Requests to other origins (the records server)
// are never touched.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'orbithop-' + VERSION;
const PREFIX = 'orbithop-';
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((file) => new Request(file, {cache: 'no-cache'})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address carries its parameters (records=, autoplay=...), and
  // opening the folder opens the page.
  const wanted = request.mode === 'navigate' && new URL(request.url).pathname.endsWith('/')
    ? new URL('index.html', request.url).href : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(wanted, {ignoreSearch: true}))
    .then((hit) => hit || fetch(request)));
});
