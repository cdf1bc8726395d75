// testg's service worker: the site's files kept in the browser at the first visit, so
// that the page starts with no network. Every request of the page's own folder is
// answered from them; a page opened at the folder's address, or at any address in it,
// is index.html. A new build (the host's sw.js changed) installs beside this one and
// waits: the page offers it, and it takes over only when the page asks. Copies of the
// site in other folders of the same origin have workers and caches of their own: each
// cache is named by the worker's scope, and a worker touches no other scope's.
// The worker's own scope, as the type checker knows it.
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
const build = '/*BUILD*/';
/** @type {string[]} */
const files = /*FILES*/[];
const scope = worker.registration.scope;
const scopePrefix = `testg ${scope} `;
const cacheName = `${scopePrefix}${build}`;

worker.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Past the browser's HTTP cache: the files of this build, not what was kept of the last.
    await cache.addAll(files.map((file) => new Request(file, { cache: 'reload' })));
  })());
});

worker.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(scopePrefix) && name !== cacheName) await caches.delete(name);
    }
    await worker.clients.claim();
  })());
});

// Only a page of this copy of the site hands it over.
worker.addEventListener('message', (event) => {
  const source = event.source;
  if (event.data === 'take-update' && source !== null && 'url' in source && source.url.startsWith(scope)) worker.skipWaiting();
});

worker.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== worker.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(request, { ignoreSearch: true }) ??
      (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
    return kept ?? fetch(request);
  })());
});
