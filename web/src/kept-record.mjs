// The record's lines kept in the browser's storage (localStorage), one item per cycle as
// the program wrote it: the day's cycles outlive a reload, a tab the browser closed, a
// phone restarted. Storage that the browser refuses (site data blocked, some private
// modes) or that is full leaves the page working in memory (the panel's record);
// `problem` says which.
//
// Every tab of the site, and the home-screen app, shares one storage: each item is named
// by the site's scope (its folder: two copies of the site on one origin keep apart) and
// by the line's own run and cycle, so that no tab writes over another's and nothing
// counts across tabs. A tab learns of the others' items, and of a Clear, from the
// browser's storage events.

import { legacyRun, readCycle } from './record.mjs';

/** @typedef {'refused' | 'full'} StorageProblem */
/** @typedef {{ run: string, cycle: number, line: string }} KeptLine */
/**
 * @typedef {{ kind: 'kept', item: KeptLine } | { kind: 'dropped', run: string, cycle: number } |
 *   { kind: 'since' } | { kind: 'reset' }} KeptChange  what another tab did: kept a line, dropped
 *   one, started or ended the time of the first, or cleared the whole storage
 */

// The items of earlier pages, one prefix for a whole origin: `testg.record.N` held the
// page's run, a blank and the line; `testg.record.since` the time of the first.
const legacyItem = /^testg\.record\.(\d+)$/;
const legacySince = 'testg.record.since';

/** @param {unknown} error @returns {StorageProblem} */
export function problemOf(error) {
  const name = error instanceof Error || error instanceof DOMException ? error.name : '';
  // Firefox names a full storage NS_ERROR_DOM_QUOTA_REACHED.
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' ? 'full' : 'refused';
}

// The site's scope: the folder of the page's address ("/a/" for /a/index.html).
const pageScope = () => location.pathname.replace(/[^/]*$/, '');

export class KeptRecord {
  /** @type {Storage | null} */
  #storage = null;
  #itemPrefix;
  #sinceKey;
  /** @type {KeptLine[]} */
  #items = [];
  // Items of the scope whose names are not of a line's form.
  #unnamed = 0;
  /** @type {StorageProblem | null} */
  problem = null;

  /**
   * @param {() => Storage} storage how the browser's storage is reached (it may throw)
   * @param {string} scope the site's folder, which names its items
   */
  constructor(storage = () => window.localStorage, scope = pageScope()) {
    this.#itemPrefix = `testg.kept ${scope} `;
    this.#sinceKey = `testg.since ${scope}`;
    try {
      const s = storage();
      this.#storage = s;
      this.#moveLegacy();
      this.#items = this.#read();
    } catch (error) {
      this.problem = problemOf(error);
    }
  }

  /** @param {string} run @param {number} cycle */
  #key(run, cycle) {
    return `${this.#itemPrefix}${run} ${cycle}`;
  }

  /** The run and cycle an item's name gives, or null for another item. @param {string} key */
  #parseKey(key) {
    if (!key.startsWith(this.#itemPrefix)) return null;
    const m = /^(\S+) (\d+)$/.exec(key.slice(this.#itemPrefix.length));
    return m === null ? { run: '', cycle: -1 } : { run: m[1], cycle: Number(m[2]) };
  }

  // The scope's items, in the order of their runs (as text) and cycles (as numbers),
  // whatever order the storage lists its names in.
  #read() {
    const s = /** @type {Storage} */ (this.#storage);
    /** @type {KeptLine[]} */
    const items = [];
    this.#unnamed = 0;
    for (let i = 0; i < s.length; i++) {
      const key = /** @type {string} */ (s.key(i));
      const named = this.#parseKey(key);
      if (named === null) continue;
      const line = s.getItem(key);
      if (named.cycle < 0 || line === null) this.#unnamed++;
      else items.push({ ...named, line });
    }
    return items.sort(order);
  }

  /**
   * The items of earlier pages, moved once under this scope's names: each line under its
   * own run and cycle (a version 1 line, which names no run, under its page run); the old
   * item goes once the new one is stored. Where the storage is full, the rest wait for
   * another time.
   */
  #moveLegacy() {
    const s = /** @type {Storage} */ (this.#storage);
    const old = [];
    for (let i = 0; i < s.length; i++) {
      const key = /** @type {string} */ (s.key(i));
      const m = legacyItem.exec(key);
      if (m !== null) old.push({ key, n: Number(m[1]) });
    }
    if (old.length === 0) return;
    try {
      const since = s.getItem(legacySince);
      if (since !== null && s.getItem(this.#sinceKey) === null) s.setItem(this.#sinceKey, since);
      for (const { key, n } of old) {
        const text = s.getItem(key) ?? '';
        const m = /^(\d+) ([^\n]*)$/.exec(text);
        const cycle = m === null ? null : readCycle(m[2]).cycle;
        // An item that is no line of a cycle keeps its text, under its old number in a
        // run of no page: it is set aside as any such item, not lost.
        const [run, number, line] = m === null || cycle === null ? [legacyRun(0), n, m?.[2] ?? text]
          : [cycle.run ?? legacyRun(Number(m[1])), cycle.cycle, m[2]];
        s.setItem(this.#key(run, number), line);
        s.removeItem(key);
      }
      s.removeItem(legacySince);
    } catch (error) {
      this.problem = problemOf(error);
    }
  }

  // The lines in storage, in order.
  get lines() {
    return this.#items;
  }

  get count() {
    return this.#items.length;
  }

  // Items of the scope that are not lines of the record, by their names.
  get unnamed() {
    return this.#unnamed;
  }

  // When the first of the kept cycles was kept; null with none.
  get since() {
    if (this.#storage === null || this.#items.length === 0) return null;
    try {
      const text = this.#storage.getItem(this.#sinceKey);
      const at = text === null ? null : new Date(text);
      return at !== null && !Number.isNaN(at.getTime()) ? at : null;
    } catch {
      return null;
    }
  }

  /**
   * Stores one line of the record (its text without the line end), the cycle `cycle` of
   * the run `run`. False when the browser refused it or is full: the line is then only
   * in the page's memory, with the rest of its record.
   * @param {string} run
   * @param {number} cycle
   * @param {string} line
   * @param {Date} [now]
   */
  keep(run, cycle, line, now = new Date()) {
    if (this.#storage === null) return false;
    try {
      if (this.#items.length === 0 || this.#storage.getItem(this.#sinceKey) === null) {
        this.#storage.setItem(this.#sinceKey, now.toISOString());
      }
      this.#storage.setItem(this.#key(run, cycle), line);
      this.#put({ run, cycle, line });
      this.problem = null;
      return true;
    } catch (error) {
      this.problem = problemOf(error);
      return false;
    }
  }

  /** @param {KeptLine} item */
  #put(item) {
    const at = this.#items.findIndex((i) => i.run === item.run && i.cycle === item.cycle);
    if (at >= 0) this.#items[at] = item;
    else {
      this.#items.push(item);
      this.#items.sort(order);
    }
  }

  // Drops every item of the scope, in storage and here: every open tab of the site
  // learns of it.
  clear() {
    this.#items = [];
    this.#unnamed = 0;
    if (this.#storage === null) return;
    try {
      const keys = [];
      for (let i = 0; i < this.#storage.length; i++) {
        const key = /** @type {string} */ (this.#storage.key(i));
        if (this.#parseKey(key) !== null || key === this.#sinceKey) keys.push(key);
      }
      for (const key of keys) this.#storage.removeItem(key);
      this.problem = null;
    } catch (error) {
      this.problem = problemOf(error);
    }
  }

  /**
   * What a storage event (another tab's change) means here, the items followed: null for
   * an item of no concern.
   * @param {{ key: string | null, newValue: string | null, storageArea?: Storage | null }} event
   * @returns {KeptChange | null}
   */
  changed(event) {
    if (this.#storage === null || (event.storageArea != null && event.storageArea !== this.#storage)) return null;
    if (event.key === null) {
      this.#items = this.#read();
      return { kind: 'reset' };
    }
    if (event.key === this.#sinceKey) return { kind: 'since' };
    const named = this.#parseKey(event.key);
    if (named === null) return null;
    if (named.cycle < 0) {
      this.#items = this.#read();
      return null;
    }
    if (event.newValue === null) {
      this.#items = this.#items.filter((i) => i.run !== named.run || i.cycle !== named.cycle);
      return { kind: 'dropped', ...named };
    }
    const item = { ...named, line: event.newValue };
    this.#put(item);
    return { kind: 'kept', item };
  }

  /**
   * Calls `then` with each change another tab makes to the scope's items.
   * @param {(change: KeptChange) => void} then
   */
  watch(then) {
    window.addEventListener('storage', (event) => {
      const change = this.changed(event);
      if (change !== null) then(change);
    });
  }
}

/** Runs as text (they begin with their start time), cycles as numbers. @param {KeptLine} a @param {KeptLine} b */
const order = (a, b) => (a.run < b.run ? -1 : a.run > b.run ? 1 : a.cycle - b.cycle);
