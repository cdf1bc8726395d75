// The page as an installed site: where it has a web app manifest (the site's index.html,
// not the one-file testg.html) and is served over HTTPS or from localhost, a service
// worker keeps its files for the days with no network. A new build on the host is
// fetched in the background and offered in a line under the header; it is taken only
// when the operator asks, never under a run in progress.

import { html } from './dom.mjs';

/** The build of this page's site, or null for the one-file page. */
function siteBuild() {
  return document.querySelector('meta[name="testg-build"]')?.getAttribute('content') ?? null;
}

/**
 * Registers the service worker and offers its updates, where the page is the site.
 * @param {{ words: import('./words.mjs').SiteWords, before: Element, busy: () => boolean, shown: () => void }} options
 *   `words`: the offer's, in the page's language; `before`: the element the offer goes before; `busy`: a run is in progress with lines typed;
 *   `shown`: the offer has come into view (the layout below it moves)
 * @returns {{ build: string | null, worker: Promise<ServiceWorkerRegistration | null>, offered: () => boolean, taking: () => boolean }}
 */
export function installSite({ words: w, before, busy, shown }) {
  const build = siteBuild();
  let offered = false;
  let taking = false;
  const state = {
    build, worker: Promise.resolve(/** @type {ServiceWorkerRegistration | null} */ (null)), offered: () => offered,
    // The operator took the new build: the page reloads at their asking.
    taking: () => taking,
  };
  if (build === null || !('serviceWorker' in navigator) || !window.isSecureContext ||
      !/^https?:$/.test(location.protocol)) return state;

  const offer = html('p', { id: 'update', role: 'status', hidden: '' });
  const button = /** @type {HTMLButtonElement} */ (html('button', { type: 'button', id: 'take-update', title: w.reloadTitle }, w.reload));
  offer.append(html('span', {}, w.ready), ' ', button);
  before.before(offer);

  /** @param {ServiceWorker} waiting */
  const show = (waiting) => {
    offered = true;
    if (offer.hidden) {
      offer.hidden = false;
      shown();
    }
    button.onclick = () => {
      if (busy() && !window.confirm(w.busy)) return;
      taking = true;
      waiting.postMessage('take-update');
    };
  };
  // The new worker has taken over at the page's asking: the page of its build.
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (taking) location.reload();
  });
  state.worker = navigator.serviceWorker.register('sw.js', { scope: './', updateViaCache: 'none' }).then((registration) => {
    /** @param {ServiceWorker | null} worker */
    const watch = (worker) => {
      if (worker === null) return;
      const installed = () => {
        // A worker installed while another controls the page is a new build.
        if (worker.state === 'installed' && navigator.serviceWorker.controller !== null) show(worker);
      };
      installed();
      worker.addEventListener('statechange', installed);
    };
    watch(registration.waiting ?? registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
    // The browser looks for a new build when the page is opened; a page kept open all day
    // looks again when the network comes back and when it comes back into view.
    const look = () => {
      if (navigator.onLine) registration.update().catch(() => {});
    };
    window.addEventListener('online', look);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') look();
    });
    return registration;
  }, () => null);
  return state;
}
