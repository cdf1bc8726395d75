// The record's lines kept in the browser's storage (localStorage), one item per cycle as
// the program wrote it, with the page's run it came from: the day's cycles outlive a
// reload, a tab the browser closed, a phone restarted. Storage that the browser refuses
// (site data blocked, some private modes) or that is full leaves the page working in
// memory (the panel's record); `problem` says which.

const prefix = 'testg.record.';
const sinceKey = `${prefix}since`;
// Cycle items: prefix and a sequence number, in the order written; each holds its page
// run and the line (parseItem).
const cycleKey = /^testg\.record\.(\d+)$/;

/** @typedef {'refused' | 'full'} StorageProblem */

/** @param {unknown} error @returns {StorageProblem} */
function problemOf(error) {
  const name = error instanceof Error || error instanceof DOMException ? error.name : '';
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' ? 'full' : 'refused';
}

export class KeptRecord {
  /** @type {Storage | null} */
  #storage = null;
  #next = 1;
  /** @type {{ run: number, line: string }[]} */
  #lines = [];
  /** @type {Date | null} */
  #since = null;
  /** @type {StorageProblem | null} */
  problem = null;

  /** @param {() => Storage} storage how the browser's storage is reached (it may throw) */
  constructor(storage = () => window.localStorage) {
    try {
      const s = storage();
      /** @type {[number, { run: number, line: string }][]} */
      const found = [];
      let last = 0;
      for (let i = 0; i < s.length; i++) {
        const key = /** @type {string} */ (s.key(i));
        const m = cycleKey.exec(key);
        if (m === null) continue;
        last = Math.max(last, Number(m[1]));
        const item = parseItem(s.getItem(key));
        if (item !== null) found.push([Number(m[1]), item]);
      }
      found.sort((a, b) => a[0] - b[0]);
      this.#lines = found.map(([, item]) => item);
      // After every numbered item, read or not: none is written over.
      this.#next = last + 1;
      const since = s.getItem(sinceKey);
      this.#since = since !== null && found.length > 0 ? new Date(since) : null;
      this.#storage = s;
    } catch (error) {
      this.problem = problemOf(error);
    }
  }

  // The lines in storage, oldest first.
  get lines() {
    return this.#lines;
  }

  get count() {
    return this.#lines.length;
  }

  // When the first of the kept cycles was kept; null with none.
  get since() {
    return this.#since;
  }

  // The last page run among the kept lines (0 with none): the page's runs go on from it.
  get lastRun() {
    return this.#lines.reduce((n, l) => Math.max(n, l.run), 0);
  }

  /**
   * Stores one line of the record (its text without the line end) of the page's `run`.
   * False when the browser refused it or is full: the line is then only in the page's
   * memory, with the rest of its record.
   * @param {number} run
   * @param {string} line
   * @param {Date} [now]
   */
  keep(run, line, now = new Date()) {
    if (this.#storage === null) return false;
    try {
      if (this.#since === null) {
        this.#storage.setItem(sinceKey, now.toISOString());
        this.#since = now;
      }
      this.#storage.setItem(`${prefix}${this.#next}`, `${run} ${line}`);
      this.#next++;
      this.#lines.push({ run, line });
      this.problem = null;
      return true;
    } catch (error) {
      this.problem = problemOf(error);
      return false;
    }
  }

  // Drops every kept line, in storage and here.
  clear() {
    this.#lines = [];
    this.#since = null;
    this.#next = 1;
    if (this.#storage === null) return;
    try {
      const keys = [];
      for (let i = 0; i < this.#storage.length; i++) {
        const key = /** @type {string} */ (this.#storage.key(i));
        if (key.startsWith(prefix)) keys.push(key);
      }
      for (const key of keys) this.#storage.removeItem(key);
      this.problem = null;
    } catch (error) {
      this.problem = problemOf(error);
    }
  }
}

/**
 * An item's text: the run, a blank, the line as written (no escaping: the line is most of
 * what the storage holds).
 * @param {string | null} text
 * @returns {{ run: number, line: string } | null}
 */
function parseItem(text) {
  const m = /^(\d+) ([^\n]*)$/.exec(text ?? '');
  return m === null ? null : { run: Number(m[1]), line: m[2] };
}
