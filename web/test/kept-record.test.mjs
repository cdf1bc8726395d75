// The record's lines kept in the browser's storage (kept-record.mjs), over a Storage of
// the test's own shared by "tabs": a reopened page finds them in order, whatever order
// the storage lists its names in; two tabs never write over each other's lines and each
// learns of the other's; two copies of the site keep apart; the items of earlier pages
// are moved once; a full storage or one the browser refuses leaves the lines in memory
// and says which.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { KeptRecord, problemOf } from '../src/kept-record.mjs';
import { RecordStore, legacyRun } from '../src/record.mjs';

// localStorage's interface over a Map; `room`: the characters it holds at most, as a
// browser's quota (keys and values counted); `sorted`: its names listed sorted as text
// (as some browsers do), else in the order set. `view()` is one tab's storage: a change
// made through it is told to every other view's listener, as the browser's storage
// events are to the other tabs.
class MemoryStorage {
  items = new Map();
  /** @type {Set<{ listener: (event: { key: string | null, newValue: string | null }) => void }>} */
  views = new Set();
  constructor({ room = Infinity, sorted = false } = {}) {
    this.room = room;
    this.sorted = sorted;
  }
  #keys() {
    const keys = [...this.items.keys()];
    return this.sorted ? keys.sort() : keys;
  }
  get length() {
    return this.items.size;
  }
  key(i) {
    return this.#keys()[i] ?? null;
  }
  getItem(key) {
    return this.items.get(key) ?? null;
  }
  setItem(key, value, from = null) {
    let used = 0;
    for (const [k, v] of this.items) if (k !== key) used += k.length + v.length;
    if (used + key.length + value.length > this.room) throw new DOMException('full', 'QuotaExceededError');
    this.items.set(key, String(value));
    this.#tell(from, { key, newValue: String(value) });
  }
  clear(from = null) {
    this.items.clear();
    this.#tell(from, { key: null, newValue: null });
  }
  removeItem(key, from = null) {
    this.items.delete(key);
    this.#tell(from, { key, newValue: null });
  }
  #tell(from, event) {
    for (const v of this.views) if (v !== from) v.listener(event);
  }
  view() {
    const shared = this;
    const view = {
      listener: () => {},
      get length() {
        return shared.length;
      },
      key: (i) => shared.key(i),
      getItem: (k) => shared.getItem(k),
      setItem: (k, v) => shared.setItem(k, v, view),
      removeItem: (k) => shared.removeItem(k, view),
    };
    this.views.add(view);
    return view;
  }
}

const roadLine = readFileSync(new URL('fixtures/road.jsonl', import.meta.url), 'utf8').trimEnd();
const runOf = (n) => `2026-03-14T08:30:0${n}.000000000Z-0000000${n}`;
// The road's cycle, as cycle `cycle` of run `run`.
const line = (run, cycle) => {
  const c = JSON.parse(roadLine);
  Object.assign(c, { run: runOf(run), cycle });
  return JSON.stringify(c);
};
/** @param {KeptRecord} k */
const listed = (k) => k.lines.map((l) => [l.run, l.cycle]);

// A tab of the site at `scope`: its kept record, and what it learned from the others.
function tab(storage, scope = '/site/') {
  const view = storage.view();
  const kept = new KeptRecord(() => /** @type {any} */ (view), scope);
  const changes = [];
  view.listener = (event) => {
    const change = kept.changed(event);
    if (change !== null) changes.push(change);
  };
  return { kept, changes };
}

test('kept lines are read in order of run and cycle, over a storage that lists its names sorted as text', () => {
  for (const sorted of [false, true]) {
    const storage = new MemoryStorage({ sorted });
    storage.setItem('other-page', 'untouched');
    const first = new KeptRecord(() => storage, '/site/');
    const at = new Date('2026-03-14T08:30:05Z');
    // Cycles 1 to 12 of run 2, then run 1's: cycle 10 comes after 9, and run 1 first.
    for (let n = 1; n <= 12; n++) assert.equal(first.keep(runOf(2), n, line(2, n), n === 1 ? at : new Date()), true);
    first.keep(runOf(1), 2, line(1, 2));
    first.keep(runOf(1), 1, line(1, 1));
    const reopened = new KeptRecord(() => storage, '/site/');
    assert.equal(reopened.problem, null);
    const expected = [[runOf(1), 1], [runOf(1), 2], ...Array.from({ length: 12 }, (_, i) => [runOf(2), i + 1])];
    assert.deepEqual(listed(reopened), expected, `sorted: ${sorted}`);
    assert.deepEqual(listed(first), expected, 'the tab that kept them lists them so too');
    assert.equal(reopened.lines[3].line, line(2, 2));
    assert.equal(reopened.since?.toISOString(), at.toISOString());
    assert.equal(storage.getItem('other-page'), 'untouched');
  }
});

test('two tabs keep cycles in turn: none written over, each learns of the other\'s, and a third lists them all', () => {
  const storage = new MemoryStorage();
  const a = tab(storage);
  const b = tab(storage);
  a.kept.keep(runOf(1), 1, line(1, 1));
  b.kept.keep(runOf(2), 1, line(2, 1));
  a.kept.keep(runOf(1), 2, line(1, 2));
  const all = [[runOf(1), 1], [runOf(1), 2], [runOf(2), 1]];
  for (const t of [a, b]) assert.deepEqual(listed(t.kept), all);
  assert.deepEqual(b.changes.filter((c) => c.kind === 'kept').map((c) => c.item.cycle), [1, 2]);
  assert.deepEqual(listed(new KeptRecord(() => storage, '/site/')), all);
  // The runs are numbered alike in every tab: by the order of the runs.
  const store = new RecordStore();
  for (const { run, line: text } of b.kept.lines) store.add(text, run);
  assert.deepEqual(store.cycles.map((c) => [c.run, c.cycle.cycle]), [[1, 1], [1, 2], [2, 1]]);

  // A Clear in one tab: the other learns each line dropped, and the next cycle of its
  // run is kept where a new tab finds it.
  a.kept.clear();
  assert.deepEqual([a.kept.count, a.kept.since], [0, null]);
  assert.deepEqual(b.kept.count, 0);
  assert.deepEqual(b.changes.filter((c) => c.kind === 'dropped').map((c) => [c.run, c.cycle]).sort(), all.sort());
  b.kept.keep(runOf(2), 2, line(2, 2));
  const fresh = new KeptRecord(() => storage, '/site/');
  assert.deepEqual(listed(fresh), [[runOf(2), 2]]);
  assert.notEqual(fresh.since, null);
  assert.deepEqual(listed(a.kept), [[runOf(2), 2]]);
  // The whole storage cleared by the browser: read again.
  storage.items.clear();
  assert.deepEqual(a.kept.changed({ key: null, newValue: null }), { kind: 'reset' });
  assert.equal(a.kept.count, 0);
});

test('two copies of the site on one origin: each lists and clears only its own cycles', () => {
  const storage = new MemoryStorage({ sorted: true });
  const a = tab(storage, '/a/');
  const b = tab(storage, '/b/');
  a.kept.keep(runOf(1), 1, line(1, 1));
  b.kept.keep(runOf(2), 1, line(2, 1));
  assert.deepEqual(listed(a.kept), [[runOf(1), 1]]);
  assert.deepEqual(listed(b.kept), [[runOf(2), 1]]);
  assert.deepEqual(b.changes, [], 'nothing of the other copy');
  b.kept.clear();
  assert.deepEqual(listed(new KeptRecord(() => storage, '/a/')), [[runOf(1), 1]]);
  assert.notEqual(new KeptRecord(() => storage, '/a/').since, null);
  assert.deepEqual(listed(new KeptRecord(() => storage, '/b/')), []);
});

test('the items of an earlier page are moved once under the first copy opened, each under its own run and cycle, nothing lost', () => {
  const storage = new MemoryStorage({ sorted: true });
  const v1 = (() => {
    const c = JSON.parse(line(1, 1));
    c.format = 'testg-record/1';
    delete c.run;
    delete c.completed;
    for (const s of c.steps) delete s.removed;
    for (const o of c.flagged) delete o.step;
    return (cycle) => JSON.stringify({ ...c, cycle });
  })();
  // Page runs 1 and 2 of version 1, then runs 3 and 4 of version 2; the item numbers
  // past nine, and one item that is no line.
  const old = [[1, v1(1)], [1, v1(2)], [2, v1(1)], [3, line(3, 1)], [4, line(4, 1)], [3, line(3, 2)]];
  for (let i = 0; i < 9; i++) storage.setItem(`testg.record.${i + 1}`, `${old[i % old.length][0]} ${old[i % old.length][1]}`);
  storage.setItem('testg.record.10', 'garbled');
  storage.setItem('testg.record.since', '2026-03-14T07:00:00.000Z');
  const a = new KeptRecord(() => storage, '/a/');
  assert.deepEqual(listed(a), [
    [legacyRun(0), 10], [legacyRun(1), 1], [legacyRun(1), 2], [legacyRun(2), 1], [runOf(3), 1], [runOf(3), 2], [runOf(4), 1],
  ]);
  assert.equal(a.since?.toISOString(), '2026-03-14T07:00:00.000Z');
  assert.deepEqual([...storage.items.keys()].filter((k) => k.startsWith('testg.record')), [], 'the old items gone');
  // The store reads them all but the garbled one, which is set aside.
  const store = new RecordStore();
  for (const { run, line: text } of a.lines) store.add(text, run);
  assert.deepEqual(store.cycles.map((c) => [c.run, c.cycle.cycle]), [[1, 1], [1, 2], [2, 1], [3, 1], [3, 2], [4, 1]]);
  assert.equal(store.setAside, 1);
  // Moved once: the other copy finds none of them.
  assert.deepEqual(listed(new KeptRecord(() => storage, '/b/')), []);
});

test('storage refused or full: the line is not counted as kept and the problem is said; freed, storing resumes', () => {
  const refused = new KeptRecord(() => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  }, '/');
  assert.equal(refused.problem, 'refused');
  assert.equal(refused.keep(runOf(1), 1, line(1, 1)), false);
  assert.deepEqual([refused.count, refused.problem], [0, 'refused']);

  const storage = new MemoryStorage({ room: 2 * roadLine.length });
  const kept = new KeptRecord(() => storage, '/');
  assert.equal(kept.keep(runOf(1), 1, line(1, 1)), true);
  assert.equal(kept.keep(runOf(1), 2, line(1, 2)), false);
  assert.equal(kept.problem, 'full');
  assert.deepEqual(listed(kept), [[runOf(1), 1]]);
  storage.room = Infinity;
  assert.equal(kept.keep(runOf(1), 3, line(1, 3)), true);
  assert.equal(kept.problem, null);
  assert.deepEqual(listed(new KeptRecord(() => storage, '/')), [[runOf(1), 1], [runOf(1), 3]]);
  // Each browser's name for a full storage; any other error is a refusal.
  const named = (name) => problemOf(new DOMException('', name));
  assert.deepEqual(['QuotaExceededError', 'NS_ERROR_DOM_QUOTA_REACHED', 'SecurityError'].map(named), ['full', 'full', 'refused']);
});
