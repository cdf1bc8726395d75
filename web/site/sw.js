// testg's service worker: the site's files kept in the browser at the first visit, so
// that the page starts with no network. Every request of the page's own folder is
// answered from them; a page opened at the folder's address, or at any address in it,
// is index.html. A new build (the host's sw.js changed) installs beside this one and
// waits: the page offers it, and it takes over only when the page asks.
const build = '/*BUILD*/';
const files = /*FILES*/;
const cacheName = `testg-${build}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Past the browser's HTTP cache: the files of this build, not what was kept of the last.
    await cache.addAll(files.map((file) => new Request(file, { cache: 'reload' })));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('testg-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-update') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(request, { ignoreSearch: true }) ??
      (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
    return kept ?? fetch(request);
  })());
});
