// What a paste types: rows of several values split into columns, the column chosen at
// first, and the lines typed of it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { cleanPaste, columnsOf, linesToType } from '../src/pasted-lines.mjs';
import { fieldsOf } from '../src/held-line.mjs';

test('a line\'s values: between TABs where there is one, else between blanks, a grouped number whole', () => {
  for (const [line, fields] of [
    ['1\t123.45', ['1', '123.45']], ['1\t\t123.45 ', ['1', '', '123.45']], ['a b\t1 234,56', ['a b', '1 234,56']],
    ['1 123.45', ['1', '123.45']], ['  7   8 ', ['7', '8']], ['1 234,56', ['1 234,56']], ['1\u00a0234,56', ['1\u00a0234,56']],
    ['10.02', ['10.02']], ['', ['']],
  ]) assert.deepEqual(fieldsOf(line), fields, JSON.stringify(line));
});

test('the column chosen at first is the last numeric one; one value a line has no columns', () => {
  const rows = (text) => linesToType(text);
  // Numbers beside the values, CR LF, as a spreadsheet copies two cells of each row.
  assert.deepEqual(columnsOf(rows('1\t123.45\r\n2\t123.47\r\n3\t123.44\r\n')), { count: 2, numeric: [true, true], chosen: 1 });
  // A header row and a column of notes after the values: the values are chosen.
  assert.deepEqual(columnsOf(rows('n\tdistanza\tnota\n1\t1.234,56\tok\n2\t1.234,61\t\n')),
    { count: 3, numeric: [true, true, false], chosen: 1 });
  assert.deepEqual(columnsOf(rows('a\tb\nc\td\n')), { count: 2, numeric: [false, false], chosen: 1 });
  assert.equal(columnsOf(rows('10.02\n10,05\n1 234,56\n')), null);
  assert.equal(columnsOf([]), null);
});

test('the lines typed: the cell of the chosen column, decimal commas as points where asked', () => {
  const text = '1\t1.234,56\r\n2\t1.234,61\r\n3\r\n\r\n';
  assert.deepEqual(linesToType(text), ['1\t1.234,56', '2\t1.234,61', '3', '']);
  assert.deepEqual(linesToType(text, { column: 1 }), ['1.234,56', '1.234,61', '', '']);
  assert.deepEqual(linesToType(text, { column: 1, commas: true }), ['1234.56', '1234.61', '', '']);
  assert.deepEqual(linesToType(text, { column: 0, commas: true }), ['1', '2', '3', '']);
  assert.deepEqual(linesToType('10,02\n-0,5\n1 234,56\n7', { commas: true }), ['10.02', '-0.5', '1234.56', '7']);
  assert.equal(cleanPaste('a\x03b\x04\tc\r\nd\re\x7f'), 'ab\tc\nd\ne');
});
