// The hint of a held line: shown for the line the editor holds, gone when the read ends,
// the page told each time it comes or goes (the layout changes).
import test from 'node:test';
import assert from 'node:assert/strict';
import { Hint } from '../src/hint.mjs';
import { LineEditor } from '../src/line-editor.mjs';
import { pageWords } from '../src/words.mjs';

test('a plain line shows no hint; 10,02 shows its hint, and clearing hides it, the page told each time', () => {
  const element = { hidden: true, textContent: '' };
  let changed = 0;
  const hint = new Hint(/** @type {HTMLElement} */ (/** @type {unknown} */ (element)), pageWords.en.holds, () => changed++);
  const editor = new LineEditor({ columns: 40, write: () => {}, held: (line) => hint.show(line) });
  const enter = (/** @type {string} */ text) => {
    editor.begin(0);
    let ended = null;
    for (const key of [...text, '\r']) ended = editor.key(key);
    return ended;
  };
  assert.deepEqual(enter('10.02'), { end: 'line', text: '10.02' });
  assert.deepEqual([element.hidden, changed], [true, 0]);
  assert.equal(enter('10,02'), null);
  assert.deepEqual([element.hidden, changed], [false, 1]);
  assert.match(element.textContent, /"10,02".*read this line as 10\b.*Type 10\.02\./);
  hint.clear();
  assert.deepEqual([element.hidden, element.textContent, changed], [true, '', 2]);
  hint.clear();
  assert.equal(changed, 2, 'no change told when nothing changed');
  assert.equal(enter('10,02'), null);
  assert.deepEqual([element.hidden, changed], [false, 3]);
});
