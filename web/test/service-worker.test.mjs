// The site's service worker (site/sw.js) over a worker scope of the test's own: with two
// copies of the site on one origin, each worker deletes only its own scope's old caches
// and takes an update only when a page of its own scope asks.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const source = readFileSync(new URL('../site/sw.js', import.meta.url), 'utf8')
  .replace("'/*BUILD*/'", "'b2'").replace('/*FILES*/[]', '["index.html"]');

/** The worker of the copy at `scope`, over caches named `cacheNames`. */
function worker(scope, cacheNames) {
  const listeners = new Map();
  const names = new Set(cacheNames);
  const self = {
    registration: { scope },
    location: new URL(scope),
    skipped: 0,
    skipWaiting() {
      this.skipped++;
    },
    clients: { claim: async () => {} },
    addEventListener: (type, listener) => listeners.set(type, listener),
  };
  const caches = {
    keys: async () => [...names],
    delete: async (name) => names.delete(name),
    open: async (name) => {
      names.add(name);
      return { addAll: async () => {}, match: async () => undefined };
    },
  };
  // Requests as the worker makes them, resolved against its scope.
  const Request = class {
    constructor(url) {
      this.url = new URL(url, scope).href;
    }
  };
  new Function('self', 'caches', 'fetch', 'Request', source)(self, caches, () => {}, Request);
  /** Dispatches an event; resolves once what it waits for is done. */
  const dispatch = async (type, event = {}) => {
    const waits = [];
    listeners.get(type)({ ...event, waitUntil: (p) => waits.push(p) });
    await Promise.all(waits);
  };
  return { self, names, dispatch };
}

const a = 'http://127.0.0.1:8080/a/';
const b = 'http://127.0.0.1:8080/b/';

test('activated, a worker deletes its own scope\'s old caches only: the other copy\'s and an older page\'s stay', async () => {
  const before = [`testg ${a} b1`, `testg ${b} b1`, `testg ${b} b2`, 'testg-0123456789abcdef', 'other'];
  const { names, dispatch } = worker(a, before);
  await dispatch('install');
  await dispatch('activate');
  assert.deepEqual([...names].sort(), [`testg ${a} b2`, `testg ${b} b1`, `testg ${b} b2`, 'testg-0123456789abcdef', 'other'].sort());
});

test('an update is taken only when a page of the worker\'s own scope asks', async () => {
  const { self, dispatch } = worker(a, []);
  for (const source of [{ url: `${b}index.html` }, { url: 'http://127.0.0.1:8080/ab/' }, null, {}]) {
    await dispatch('message', { data: 'take-update', source });
  }
  await dispatch('message', { data: 'something else', source: { url: `${a}index.html` } });
  assert.equal(self.skipped, 0);
  await dispatch('message', { data: 'take-update', source: { url: `${a}index.html?x=1` } });
  assert.equal(self.skipped, 1);
});
