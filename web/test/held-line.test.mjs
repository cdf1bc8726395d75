// The lines the page holds back at their first Enter, and what their hints claim: each
// claim checked against what testg's module does with the line; and numbers as 24
// locales write them, each read as meant or held.
//
// TESTG_WASM names the module (scripts/web-check sets it); without it the checks against
// the module are skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { asMeant, heldAt, heldLine, lineEnd, readAs, typedKeys } from '../src/held-line.mjs';
import { pageWords } from '../src/words.mjs';
import { runLines } from './program-run.mjs';
import { parseCycle } from '../src/record.mjs';

const wasmPath = process.env.TESTG_WASM;
const skip = wasmPath ? false : 'TESTG_WASM is not set';
const module = wasmPath ? new WebAssembly.Module(readFileSync(wasmPath)) : null;

// line, kind, what the program reads, the line meant: for 'number', each value a person
// may take it for
/** @type {[string, string?, (string | null)?, (string | string[] | null)?][]} */
const cases = [
  ['10,02', 'number', '10', ['10.02']],
  ['-0,5', 'number', '0', ['-0.5']],
  [' +3,25 ', 'number', '3', ['+3.25']],
  ['007,5', 'number', '7', ['007.5']],
  ['1.234,56', 'number', '1.234', ['1234.56']],
  ['1 234,56', 'number', '1', ['1234.56']],
  ['-12 345 678,9', 'number', '-12', ['-12345678.9']],
  ['1\u00a0234,56', 'number', null, ['1234.56']],
  ['-17\u202f881,632', 'number', null, ['-17881.632']],
  ['1.234.567,8', 'number', null, ['1234567.8']],
  ['1.234.567', 'number', null, ['1234567']],
  ['1,234.567', 'number', '1', ['1234.567']],
  ['127,062.090', 'number', '127', ['127062.090']],
  ['-1,234,567.5', 'number', '-1', ['-1234567.5']],
  ['70,933.294', 'number', '70', ['70933.294']],
  ['1,23,456.789', 'number', '1', ['123456.789']],
  ['12,34,567', 'number', '12', ['1234567']],
  ["1'234.567", 'number', null, ['1234.567']],
  ['1\u2019234.567', 'number', null, ['1234.567']],
  ['\u22125', 'number', null, ['-5']],
  ['\u22121\u00a0234,5', 'number', null, ['-1234.5']],
  ['\u200e-1,234.5', 'number', null, ['-1234.5']],
  ['1 234', 'number', '1', ['1234']],
  // Two ways of writing read these differently: both are offered.
  ['1,234', 'number', '1', ['1234', '1.234']],
  ['-638,732', 'number', '-638', ['-638732', '-638.732']],
  ['- 10.5', 'sign', '0', '-10.5'],
  ['--5', 'sign', '0', '-5'],
  ['+-5', 'sign', '0', '-5'],
  ['-+10', 'sign', '0', '+10'],
  ['+ 3', 'sign', '0', '+3'],
  ['  -\t7', 'sign', '0', '-7'],
  ['- 1.234,5', 'sign', '0', '-1234.5'],
  ['1\t123.45', 'columns', '1', null],
  ['1 123.45', 'columns', '1', null],
  ['10.02 10.05', 'columns', '10.02', null],
  ['2\t1,5', 'columns', '2', null],
  ['1d2\t3', 'columns', '100', null],
  ['a\tb', 'columns', null, null],
  ["'10.02", 'apostrophe', null, null],
  ['(10.02', 'parenthesis', null, null],
  ['(1,2', 'parenthesis', null, null],
  // The program's own form, read as written; or lines stopped by the program with its
  // own report: never held.
  ['10.02'], ['-10.5'], ['+5'], ['1.234'], ['1234.567'], ['1.5E3'], ['1E3'], ['.5'], ['5.'],
  [''], ['-'], ['- '], ["'a'"], ['(1,2)'], ['1,2,3'], ['10,02,5'], ['x'], ['10, 02'], ['12.34,5'], ['1\t'], ["10.02'"], ["'a' '"], ['10(5'],
];

test('the lines held, what each would be read as, and the line meant', () => {
  for (const [line, kind = null, reads = null, meant = null] of cases) {
    const held = heldLine(line);
    const what = JSON.stringify(line);
    assert.equal(held?.kind ?? null, kind, what);
    if (held === null) {
      assert.equal(asMeant(line), line, what);
      continue;
    }
    assert.equal(held.text, line.trim().replace(/\t/g, ' '), what);
    assert.equal(held.reads, reads, what);
    if (kind === 'number') {
      assert.deepEqual(held.readings, meant, what);
      assert.equal(held.meant, meant.length === 1 ? meant[0] : null, what);
      assert.equal(asMeant(line).trim(), meant.length === 1 ? meant[0] : line.trim(), what);
      assert.equal(held.twoWays, meant.length > 1 ? ',' : '', what);
    } else {
      assert.equal(held.meant, meant, what);
    }
  }
});

test('only a typed Enter holds a line, once for a text; the lines a paste types end with a line end that never does', () => {
  assert.equal(heldAt('10,02', lineEnd.typed, null)?.kind, 'number');
  assert.equal(heldAt('10,02', lineEnd.typed, '10,02'), null);
  assert.equal(heldAt('10,02', lineEnd.typed, '10,05')?.kind, 'number');
  assert.equal(heldAt('10,02', lineEnd.pasted, null), null);
  assert.equal(heldAt('10.02', lineEnd.typed, null), null);
  assert.notEqual(lineEnd.typed, lineEnd.pasted);
  const keys = typedKeys(['10,02', '', '7']);
  assert.deepEqual(keys.split(lineEnd.pasted), ['10,02', '', '7', '']);
  assert.equal(keys.includes(lineEnd.typed), false);
});

test('each hint names the line, the value read and the line meant, in both languages', () => {
  for (const [line, kind] of cases) {
    if (kind === undefined) continue;
    const held = /** @type {import('../src/held-line.mjs').HeldLine} */ (heldLine(line));
    for (const language of ['en', 'it']) {
      const hint = pageWords[language].holds[held.kind](held);
      const what = `${language} ${JSON.stringify(line)}: ${hint}`;
      assert.ok(hint.includes(held.text), what);
      if (held.reads !== null) assert.ok(hint.includes(` ${held.reads}`), what);
      if (held.meant !== null) assert.ok(hint.includes(held.meant), what);
      for (const value of held.readings) assert.ok(hint.includes(value), what);
    }
  }
});

// Numbers as the browser's own locale data writes them, in 24 locales (each with its
// separator of thousands), 1 to 6 decimals, of every size and both signs.
const corpusLocales = ['en-US', 'en-GB', 'en-IN', 'hi-IN', 'it-IT', 'de-DE', 'de-CH', 'de-AT', 'fr-FR', 'fr-CA',
  'es-ES', 'es-MX', 'pt-BR', 'pt-PT', 'nl-NL', 'pl-PL', 'ru-RU', 'sv-SE', 'fi-FI', 'nb-NO', 'cs-CZ', 'ja-JP',
  'he-IL', 'it-CH'];
function* corpus() {
  for (const locale of corpusLocales) {
    for (let decimals = 1; decimals <= 6; decimals++) {
      const format = new Intl.NumberFormat(`${locale}-u-nu-latn`, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
      for (const digits of [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12]) {
        for (const sign of [1, -1]) {
          // A value of `digits` whole digits and `decimals` decimals, its digits varied.
          const whole = '9876543210987'.slice(0, digits).replace(/^0+/, '') || '0';
          const fraction = '123456'.slice(0, decimals).replace(/.$/, String(digits % 10));
          const meant = `${sign < 0 ? '-' : ''}${whole}.${fraction}`;
          yield { locale, text: format.format(Number(meant)), meant };
        }
      }
    }
  }
}

test('a number as any of 24 locales writes it is read by the program as meant, or held with the value meant offered', () => {
  let held = 0;
  let count = 0;
  for (const { locale, text, meant } of corpus()) {
    count++;
    const line = heldLine(text);
    const what = `${locale} ${JSON.stringify(text)} for ${meant}: ${JSON.stringify(line)}`;
    if (line === null) {
      // Not held: the program reads it as meant (0,0 as 0; -0 is 0).
      assert.ok(Number(readAs(text)) === Number(meant), what);
    } else {
      held++;
      assert.equal(line.kind, 'number', what);
      assert.ok(line.readings.some((v) => Number(v) === Number(meant)), what);
      assert.ok(line.reads === null || Number(line.reads) !== Number(meant), what);
    }
  }
  // Most of them are written otherwise than in the program's form.
  assert.ok(held > count / 2, `${held} of ${count} held`);
});

// The program given `line` as the first of three observations, then 20 and 30: its
// status, its output, and the first observation's value as its record has it.
async function observed(line) {
  const { status, out, record } = await runLines(/** @type {WebAssembly.Module} */ (module), ['3', line, '20', '30', '0.05', '0']);
  const text = record.trimEnd();
  return { status, out, first: text === '' ? null : parseCycle(text).sample[0].value };
}

test('what each hint claims is what the program does with the line', { skip }, async () => {
  const levelPrompt = 'TEST (0.01 OPPURE 0.05)';
  for (const [line, kind, reads, meant] of cases) {
    const got = await observed(line);
    const what = `${JSON.stringify(line)}: ${JSON.stringify(got)}`;
    if (kind === undefined) {
      // A line in the program's own form is read as written.
      if (/^[+-]?(\d+\.?\d*|\.\d+)(E\d+)?$/.test(line)) assert.equal(Number(got.first), Number(line), what);
      continue;
    }
    if (kind === 'apostrophe' || kind === 'parenthesis') {
      // The value runs over the following lines: no other prompt comes.
      assert.equal(got.out.includes(levelPrompt), false, what);
      assert.equal(got.first, null, what);
    } else if (reads === null) {
      // The run stops on the line, with no cycle.
      assert.equal(got.status, 1, what);
      assert.equal(got.first, null, what);
      assert.equal(got.out.includes(levelPrompt), false, what);
    } else {
      assert.equal(got.status, 0, what);
      assert.equal(Number(got.first), Number(reads), what);
    }
    for (const value of kind === 'number' ? meant : meant === null ? [] : [meant]) {
      const typed = await observed(value);
      assert.equal(Number(typed.first), Number(value), `${JSON.stringify(value)}, meant for ${what}`);
    }
  }
});

test('a number of the corpus that is not held is read by the program as written', { skip }, async () => {
  const plain = [...new Set([...corpus()].filter(({ text }) => heldLine(text) === null).map(({ text }) => text))];
  assert.ok(plain.length > 20);
  for (const text of plain) {
    const got = await observed(text);
    assert.ok(Number(got.first) === Number(readAs(text)), `${JSON.stringify(text)}: ${JSON.stringify(got)}`);
  }
});
