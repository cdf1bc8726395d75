// The lines the page holds back at their first Enter, and what their hints claim: each
// claim checked against what testg's module does with the line.
//
// TESTG_WASM names the module (scripts/web-check sets it); without it the checks against
// the module are skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { heldLine, withDecimalPoint } from '../src/held-line.mjs';
import { pageWords } from '../src/words.mjs';
import { runProgram } from '../src/runner.mjs';
import { parseCycle } from '../src/record.mjs';

const wasmPath = process.env.TESTG_WASM;
const skip = wasmPath ? false : 'TESTG_WASM is not set';
const module = wasmPath ? new WebAssembly.Module(readFileSync(wasmPath)) : null;

// line, kind, what the program reads, the line meant, the line with a decimal point
const cases = [
  ['10,02', 'comma', '10', '10.02', '10.02'],
  ['-0,5', 'comma', '0', '-0.5', '-0.5'],
  [' +3,25 ', 'comma', '3', '+3.25', ' +3.25 '],
  ['007,5', 'comma', '7', '007.5', '007.5'],
  ['1.234,56', 'comma', '1.234', '1234.56', '1234.56'],
  ['1 234,56', 'comma', '1', '1234.56', '1234.56'],
  ['-12 345 678,9', 'comma', '-12', '-12345678.9', '-12345678.9'],
  ['1\u00a0234,56', 'comma', null, '1234.56', '1234.56'],
  ['1.234.567,8', 'comma', null, '1234567.8', '1234567.8'],
  ['- 10.5', 'sign', '0', '-10.5'],
  ['--5', 'sign', '0', '-5'],
  ['+-5', 'sign', '0', '-5'],
  ['-+10', 'sign', '0', '+10'],
  ['+ 3', 'sign', '0', '+3'],
  ['  -\t7', 'sign', '0', '-7'],
  ['- 10.5', 'sign', '0', '-10.5'],
  ['1\t123.45', 'columns', '1', null],
  ['1 123.45', 'columns', '1', null],
  ['10.02 10.05', 'columns', '10.02', null],
  ['2\t1,5', 'columns', '2', null],
  ['1d2\t3', 'columns', '100', null],
  ['a\tb', 'columns', null, null],
  ["'10.02", 'apostrophe', null, null],
  ['(10.02', 'parenthesis', null, null],
  ['(1,2', 'parenthesis', null, null],
  // Read as they look, or stopped by the program with its own report: never held.
  ['10.02'], ['-10.5'], ['+5'], [''], ['-'], ['- '], ["'a'"], ['(1,2)'], ['1,2,3'], ['10,02,5'], ['x'], ['1E3'],
  ['10, 02'], ['1.234'], ['12.34,5'], ['1\t'], ["10.02'"], ["'a' '"], ['10(5'],
];

test('the lines held, what each would be read as, and the line meant', () => {
  for (const [line, kind = null, reads = null, meant = null, pointed = line] of cases) {
    const held = heldLine(line);
    const what = JSON.stringify(line);
    assert.equal(held?.kind ?? null, kind, what);
    assert.equal(withDecimalPoint(line), pointed, what);
    if (held === null) continue;
    assert.equal(held.text, line.trim().replace(/\t/g, ' '), what);
    assert.equal(held.reads, reads, what);
    assert.equal(held.meant, meant, what);
  }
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
    }
  }
});

// The program given `line` as the first of three observations, then 20 and 30: its
// status, its output, and the first observation's value as its record has it.
async function observed(line) {
  const input = Buffer.from(`3\n${line}\n20\n30\n0.05\n0\n`);
  let at = 0;
  const out = [];
  const written = [];
  const status = await runProgram(module, {
    terminal: false,
    args: ['testg', '--record', '/record/testg.jsonl'],
    read: (room) => {
      const lineFeed = input.indexOf(10, at);
      const stop = Math.min(lineFeed < 0 ? input.length : lineFeed + 1, at + room);
      const piece = input.subarray(at, stop);
      at = stop;
      return piece;
    },
    stdout: (b) => out.push(Buffer.from(b)),
    stderr: (b) => out.push(Buffer.from(b)),
    directory: { name: '/record', write: (_file, b) => written.push(Buffer.from(b)) },
  });
  const record = Buffer.concat(written).toString().trimEnd();
  return { status, out: Buffer.concat(out).toString(), first: record === '' ? null : parseCycle(record).sample[0].value };
}

test('what each hint claims is what the program does with the line', { skip }, async () => {
  const levelPrompt = 'TEST (0.01 OPPURE 0.05)';
  for (const [line, kind, reads, meant] of cases) {
    if (kind === undefined) continue;
    const got = await observed(line);
    const what = `${JSON.stringify(line)}: ${JSON.stringify(got)}`;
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
    if (meant !== null) {
      const typed = await observed(meant);
      assert.equal(Number(typed.first), Number(meant), `${JSON.stringify(meant)}, meant for ${what}`);
    }
  }
});
