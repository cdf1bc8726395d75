// What a paste types: rows of several values split into columns, the column chosen at
// first, each cell read as the paste's way of writing numbers says, and where the
// program's dialogue is when it is pasted.
import test from 'node:test';
import assert from 'node:assert/strict';
import { cellsOf, cleanPaste, columnsOf, goesOn, goesPast, placeOf, planOf, observationsPrompt, sizePrompt } from '../src/pasted-lines.mjs';
import { fieldsOf } from '../src/held-line.mjs';

test('a line\'s values: between TABs where there is one, else between blanks, a grouped number whole', () => {
  /** @type {[string, string[]][]} */
  const lines = [
    ['1\t123.45', ['1', '123.45']], ['1\t\t123.45 ', ['1', '', '123.45']], ['a b\t1 234,56', ['a b', '1 234,56']],
    ['1 123.45', ['1', '123.45']], ['  7   8 ', ['7', '8']], ['1 234,56', ['1 234,56']], ['1\u00a0234,56', ['1\u00a0234,56']],
    ['-17\u202f881,632', ['-17\u202f881,632']], ['1,234.567 8', ['1,234.567', '8']], ['10.02', ['10.02']], ['', ['']],
  ];
  for (const [line, fields] of lines) assert.deepEqual(fieldsOf(line), fields, JSON.stringify(line));
});

test('the column chosen at first holds the readings, never the rows\' numbers; one value a line has no columns', () => {
  /** @type {[string, { count: number, numeric: boolean[], chosen: number }][]} */
  const pastes = [
    // Numbers beside the values, CR LF, as a spreadsheet copies two cells of each row.
    ['1\t123.45\r\n2\t123.47\r\n3\t123.44\r\n', { count: 2, numeric: [true, true], chosen: 1 }],
    // The rows' numbers last: the readings before them are chosen.
    ['123.45\t1\r\n123.47\t2\r\n123.44\t3\r\n', { count: 2, numeric: [true, true], chosen: 0 }],
    // A header row and a column of notes after the values: the values are chosen.
    ['n\tdistanza\tnota\n1\t1.234,56\tok\n2\t1.234,61\t\n', { count: 3, numeric: [true, true, false], chosen: 1 }],
    // An empty last column, as a row copied with a TAB after its last cell.
    ['1\t10.02\t\n2\t10.05\t\n', { count: 3, numeric: [true, true, false], chosen: 1 }],
    // A column half numbers is numeric; sparse cells count as none.
    ['10.02\tx\n10.05\t7\n9.98\t\n\t\n', { count: 2, numeric: [true, true], chosen: 1 }],
    ['10.02\tx\n10.05\ty\n9.98\t7\n', { count: 2, numeric: [true, false], chosen: 0 }],
    ['a\tb\nc\td\n', { count: 2, numeric: [false, false], chosen: 1 }],
  ];
  for (const [text, columns] of pastes) assert.deepEqual(columnsOf(cellsOf(text)), columns, JSON.stringify(text));
  assert.equal(columnsOf(cellsOf('10.02\n10,05\n1 234,56\n-17\u202f881,632\n')), null);
  assert.equal(columnsOf([]), null);
});

test('the cells typed: the column chosen, the line ends and control characters of the paste gone', () => {
  const text = '1\t1.234,56\r\n2\t1.234,61\r\n3\r\n\r\n';
  assert.deepEqual(cellsOf(text), ['1\t1.234,56', '2\t1.234,61', '3', '']);
  assert.deepEqual(cellsOf(text, 1), ['1.234,56', '1.234,61', '', '']);
  assert.deepEqual(cellsOf(text, 0), ['1', '2', '3', '']);
  assert.equal(cleanPaste('a\x03b\x04\tc\r\nd\re\x7f\u0085f'), 'ab\tc\nd\nef');
});

// The cells typed under the reading chosen at first, and their marks.
const typed = (cells, choice) => planOf(cells, choice).plan.map((c) => (c.out ? null : c.typed));
const marks = (cells, choice) => planOf(cells, choice).plan.map((c) => c.mark);

test('a paste\'s numbers are read the one way its lines agree on, chosen at first; where ways disagree none is', () => {
  /** @type {[string[], string | RegExp | null, string[]][]} */
  const pastes = [
    // Every line in the program's form: as they stand, 1.234 among them.
    [['10.02', '1.234', '-0.5'], 'asIs', ['10.02', '1.234', '-0.5']],
    // One way reads every line: chosen, 1.234 then read as the other lines say.
    [['1.234,567', '2.345,5', '1.234'], /^way/, ['1234.567', '2345.5', '1234']],
    [['1,234.567', '127,062.090', '70,933.294'], /^way/, ['1234.567', '127062.090', '70933.294']],
    [['-17\u202f881,632', '-638,732', '12,5'], /^way/, ['-17881.632', '-638.732', '12.5']],
    [['1,234', '2,5'], /^way/, ['1.234', '2.5']],
    [['1,234', '1,234.5'], /^way/, ['1234', '1234.5']],
    // No one way reads them all, yet each line reads one way only.
    [['1,234.5', '10,02'], 'each', ['1234.5', '10.02']],
    // 1,234 alone reads two ways: nothing is chosen.
    [['1,234', '2,345'], null, ['1,234', '2,345']],
    [['1,234', '10,02', '1,234.5'], null, ['1,234', '10,02', '1,234.5']],
  ];
  for (const [cells, chosen, lines] of pastes) {
    const plan = planOf(cells);
    const what = JSON.stringify(cells);
    if (chosen instanceof RegExp) assert.match(plan.chosen ?? '', chosen, what);
    else assert.equal(plan.chosen, chosen, what);
    assert.deepEqual(typed(cells), lines, what);
  }
  // The two readings of 1,234 are offered, each with its example, and as they stand.
  const offered = planOf(['1,234', '2,345']).readings;
  assert.deepEqual(offered.map((r) => r.example), ['', '1,234 → 1234', '1,234 → 1.234']);
  assert.deepEqual(typed(['1,234', '2,345'], { reading: offered[1].key }), ['1234', '2345']);
  assert.deepEqual(marks(['1,234', '2,345']), ['twoWays', 'twoWays']);
  assert.deepEqual(marks(['1,234.5', '10,02', '1.5', '10,02'], { reading: 'asIs' }), ['misread', 'misread', null, 'misread']);
  assert.deepEqual(marks(['1.234,5', '7']), ['converted', null]);
});

test('a header row and cells that are no number are marked and left out, unless asked for', () => {
  const cells = ['Lettura (m)', '10,02', '', 'n/a', '10,05'];
  assert.deepEqual(typed(cells), [null, '10.02', null, null, '10.05']);
  assert.deepEqual(marks(cells), ['text', 'converted', 'empty', 'text', 'converted']);
  assert.deepEqual(typed(cells, { keepText: true }), ['Lettura (m)', '10.02', null, 'n/a', '10.05']);
});

test('where the dialogue is: the size\'s prompt, or the observations\' with how many are still to type', () => {
  const at = (prompt) => (line) => ({ line, prompt });
  const cycle = [at('')('6'), ...['10.02', '10.05'].map(at(observationsPrompt))].map((d, k) => (k === 0 ? { ...d, prompt: sizePrompt } : d));
  assert.deepEqual(placeOf(sizePrompt, []), { at: 'size' });
  assert.deepEqual(placeOf(observationsPrompt, cycle.slice(0, 1)), { at: 'observations', left: 6 });
  assert.deepEqual(placeOf(observationsPrompt, cycle), { at: 'observations', left: 4 });
  // A second cycle counts from its own size.
  const second = [...cycle, at('TEST')('0.05'), at('USCIRE')('1'), at(sizePrompt)('3'), at(observationsPrompt)('7')];
  assert.deepEqual(placeOf(observationsPrompt, second), { at: 'observations', left: 2 });
  assert.deepEqual(placeOf('TEST (0.01 OPPURE 0.05)....', cycle), { at: 'other' });
});

test('a paste goes past its prompt as a column of values, and goes on with the dialogue as a prepared session', () => {
  /** @typedef {import('../src/pasted-lines.mjs').Place} Place */
  /** @type {Place} */
  const size = { at: 'size' };
  /** @type {Place} */
  const two = { at: 'observations', left: 2 };
  /** @type {[string[], Place, boolean, boolean][]} */
  const cases = [
    // At the size's prompt: a size alone, a session (a size and as many values), a column.
    [['6'], size, false, false],
    [['3', '10.02', '10.05', '9.98'], size, true, false],
    [['3', '10.02', '10.05', '9.98', '0.05', '0'], size, true, false],
    [['3', '10.02', '10.05'], size, false, true],
    [['10.02', '10.05', '9.98', '10.01'], size, false, true],
    [['26', ...Array(27).fill('1')], size, false, true],
    // At the observations': the values still to type, a level after them, more values.
    [['10.02', '10.05'], two, false, false],
    [['10.02', '', '10.05', ''], two, false, false],
    [['10.02', '10.05', '0.05', '0'], two, true, false],
    [['10.02', '10.05', '9.98'], two, false, true],
    // Elsewhere nothing goes past.
    [['1', '2', '3'], { at: 'other' }, false, false],
  ];
  for (const [lines, place, on, past] of cases) {
    const what = `${JSON.stringify(lines)} at ${JSON.stringify(place)}`;
    assert.equal(goesOn(lines, place), on, what);
    assert.equal(goesPast(lines, place), past, what);
  }
});
