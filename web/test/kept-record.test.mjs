// The record's lines kept in the browser's storage (kept-record.mjs), over a Storage of
// the test's own: a reopened page finds them in the order written, a full storage or one
// the browser refuses leaves the lines in memory and says which, and clearing drops only
// the page's own items.
import test from 'node:test';
import assert from 'node:assert/strict';
import { KeptRecord } from '../src/kept-record.mjs';

// localStorage's interface over a Map; `room`: the characters it holds at most, as a
// browser's quota (keys and values counted).
class MemoryStorage {
  items = new Map();
  constructor(room = Infinity) {
    this.room = room;
  }
  get length() {
    return this.items.size;
  }
  key(i) {
    return [...this.items.keys()][i] ?? null;
  }
  getItem(key) {
    return this.items.get(key) ?? null;
  }
  setItem(key, value) {
    let used = 0;
    for (const [k, v] of this.items) if (k !== key) used += k.length + v.length;
    if (used + key.length + value.length > this.room) throw new DOMException('full', 'QuotaExceededError');
    this.items.set(key, String(value));
  }
  removeItem(key) {
    this.items.delete(key);
  }
}

const line = (n) => `{"format":"testg-record/2","cycle":${n}}`;

test('lines kept are found again by a page opened later, in the order written, with their runs and the time of the first', () => {
  const storage = new MemoryStorage();
  storage.setItem('other-page', 'untouched');
  const first = new KeptRecord(() => storage);
  const at = new Date('2026-03-14T08:30:05Z');
  // Past nine, where the order of the items' names as text is not the order written.
  for (let n = 1; n <= 12; n++) assert.equal(first.keep(n <= 6 ? 1 : 2, line(n), n === 1 ? at : new Date()), true);
  const reopened = new KeptRecord(() => storage);
  assert.equal(reopened.problem, null);
  assert.equal(reopened.count, 12);
  assert.deepEqual(reopened.lines.map((l) => l.line), Array.from({ length: 12 }, (_, i) => line(i + 1)));
  assert.deepEqual(reopened.lines.map((l) => l.run), [1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2]);
  assert.equal(reopened.lastRun, 2);
  assert.equal(reopened.since?.toISOString(), at.toISOString());
  // Kept after a reopening: after the others.
  reopened.keep(3, line(13));
  assert.deepEqual(new KeptRecord(() => storage).lines.at(-1), { run: 3, line: line(13) });
});

test('clearing drops every kept line and the time, and nothing of other pages', () => {
  const storage = new MemoryStorage();
  storage.setItem('other-page', 'untouched');
  const kept = new KeptRecord(() => storage);
  kept.keep(1, line(1));
  kept.keep(1, line(2));
  kept.clear();
  assert.deepEqual([kept.count, kept.since, kept.lastRun], [0, null, 0]);
  assert.deepEqual([...storage.items.keys()], ['other-page']);
  const reopened = new KeptRecord(() => storage);
  assert.deepEqual([reopened.count, reopened.since], [0, null]);
  reopened.keep(1, line(3));
  assert.deepEqual(new KeptRecord(() => storage).lines, [{ run: 1, line: line(3) }]);
});

test('storage refused or full: the line is not counted as kept and the problem is said; freed, storing resumes', () => {
  const refused = new KeptRecord(() => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  });
  assert.equal(refused.problem, 'refused');
  assert.equal(refused.keep(1, line(1)), false);
  assert.deepEqual([refused.count, refused.problem], [0, 'refused']);

  const storage = new MemoryStorage(200);
  const kept = new KeptRecord(() => storage);
  assert.equal(kept.keep(1, line(1)), true);
  const big = `{"cycle":2,"pad":"${'x'.repeat(300)}"}`;
  assert.equal(kept.keep(1, big), false);
  assert.equal(kept.problem, 'full');
  assert.deepEqual(kept.lines.map((l) => l.line), [line(1)]);
  storage.room = Infinity;
  assert.equal(kept.keep(1, line(3)), true);
  assert.equal(kept.problem, null);
  // What a page opened later finds: the lines that were stored, and the count says so.
  assert.deepEqual(new KeptRecord(() => storage).lines.map((l) => l.line), [line(1), line(3)]);
  assert.equal(kept.count, 2);
});

test('items that are not lines of this page are passed over', () => {
  const storage = new MemoryStorage();
  storage.setItem('testg.record.1', `1 ${line(1)}`);
  storage.setItem('testg.record.2', 'no run');
  storage.setItem('testg.record.3', '-1 {}');
  storage.setItem('testg.record.x', `1 ${line(9)}`);
  const kept = new KeptRecord(() => storage);
  assert.deepEqual(kept.lines, [{ run: 1, line: line(1) }]);
  kept.keep(2, line(4));
  assert.equal(storage.getItem('testg.record.4'), `2 ${line(4)}`);
});
