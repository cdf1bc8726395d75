// Every cycle the program can record is drawn, and quickly: testg's module, run with the
// page's --record on sessions of the extremes (equal readings, subnormals, means that
// underflow, huge values) and on the generated sessions, gives record lines; each is
// drawn by the strip plot over a document of the test's own that counts what is made.
// The work is bounded by the cycle's size (elements made, ticks), never timed.
//
// TESTG_WASM names the module and TESTG_SESSIONS the generated sessions' folder
// (scripts/web-check sets both); without the module these tests are skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { runProgram } from '../src/runner.mjs';
import { parseCycle } from '../src/record.mjs';
import { drawCycle, cycleGeometry, ticks, mostTicks } from '../src/strip-plot.mjs';
import { panelWords } from '../src/words.mjs';

const wasmPath = process.env.TESTG_WASM;
const skip = wasmPath ? false : 'TESTG_WASM is not set';
const module = wasmPath ? new WebAssembly.Module(readFileSync(wasmPath)) : null;
const w = panelWords.en;

// A document that makes elements with attributes, children and text, and counts them.
let made = 0;
class Element {
  attributes = new Map();
  children = [];
  textContent = '';
  setAttribute(name, value) {
    this.attributes.set(name, value);
  }
  append(...nodes) {
    this.children.push(...nodes);
  }
}
globalThis.document = /** @type {any} */ ({
  createElementNS: () => {
    made++;
    return new Element();
  },
});

/** The record lines that `input` (a text or its bytes) gives the program at the page. */
async function recordLines(input) {
  const bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
  let at = 0;
  const written = [];
  await runProgram(module, {
    terminal: false,
    read: (room) => {
      const piece = bytes.subarray(at, Math.min(bytes.length, at + room));
      at += piece.length;
      return piece;
    },
    stdout: () => {},
    stderr: () => {},
    args: ['testg', '--record', '/record/testg.jsonl'],
    directory: { name: '/record', write: (_file, b) => written.push(Buffer.from(b)) },
  });
  return Buffer.concat(written).toString().split('\n').filter((l) => l !== '');
}

const session = (values, level = '0.05') => `${values.length}\n${values.join('\n')}\n${level}\n0\n`;
const extremes = {
  'three equal readings of 0.1': session(['0.1', '0.1', '0.1']),
  'twenty-five equal readings': session(new Array(25).fill('1234.567'), '0.01'),
  'equal but for the last digit': session(['0.3', '0.3', '0.30000000000000004', '0.3']),
  'the smallest subnormals': session(['4.9E-324', '4.9E-324', '1E-323']),
  'subnormals and a gross error': session(['1E-310', '2E-310', '3E-310', '2E-310', '9E-309']),
  'a mean that underflows to zero': session(['1E-320', '-1E-320', '2E-320', '-2E-320']),
  'equal subnormals': session(['5E-324', '5E-324', '5E-324']),
  'huge values': session(['1E150', '1E150', '1.0000000001E150']),
  'huge of both signs': session(['-1E150', '1E150', '0', '1E150', '-1E150']),
  'equal huge values': session(['5E307', '5E307', '5E307']),
  'a gross error beside equal readings': session(['0.1', '0.1', '0.1', '0.1', '0.1', '0.1', '1E10']),
  'negative zero and zeros': session(['-0', '0', '0']),
};

/**
 * Draws `line` and checks what a drawing must be: every coordinate a finite number,
 * at most `mostTicks` ticks, in order, with labels told apart, and no more elements than
 * the cycle's rows and dots need.
 */
function drawnWithinBound(line, what) {
  const cycle = parseCycle(line);
  const g = cycleGeometry(cycle);
  const axis = ticks(g.lo, g.hi);
  assert.ok(axis.length <= mostTicks, `${what}: ${axis.length} ticks`);
  assert.equal(new Set(axis.map((t) => t.label)).size, axis.length, `${what}: tick labels ${axis.map((t) => t.label)}`);
  for (let i = 1; i < axis.length; i++) assert.ok(axis[i].at > axis[i - 1].at, `${what}: ticks in order`);
  made = 0;
  const { figure, legend } = drawCycle(cycle, w);
  const rows = 1 + cycle.steps.length + (cycle.estimate === null ? 0 : 1);
  // A band per row; per step row a label and six marks; per dot a circle, its title, a
  // label and a count; the axis, its ticks and grid, the title and a few marks more.
  const bound = 2 + rows + 7 * cycle.steps.length + 4 * cycle.N * (1 + cycle.steps.length) + 1 + 2 * mostTicks + 6;
  assert.ok(made <= bound, `${what}: ${made} elements made, more than ${bound}`);
  const numbers = [];
  const visit = (e) => {
    for (const [name, value] of e.attributes) if (/^(c?[xy][12]?|r|width|height)$/.test(name)) numbers.push([name, Number(value)]);
    e.children.forEach(visit);
  };
  visit(figure);
  for (const [name, value] of numbers) assert.ok(Number.isFinite(value), `${what}: ${name} = ${value}`);
  return { cycle, g, legend };
}

test('the cycles of the extremes are drawn within a bound; a spread too small to draw is drawn as none, and the legend says so', { skip }, async () => {
  for (const [what, input] of Object.entries(extremes)) {
    const lines = await recordLines(input);
    assert.equal(lines.length, 1, `${what}: one cycle recorded`);
    const { cycle, g, legend } = drawnWithinBound(lines[0], what);
    const values = cycle.sample.map((o) => Number(o.value));
    const spread = Math.max(...values) - Math.min(...values);
    const flat = g.flat;
    assert.equal(legend.includes(w.legend.flat), flat, `${what}: the legend and the drawing agree`);
    if (spread > Math.abs(values[0]) * 1e-9 || spread === 0 && cycle.summary.EQM.value === '0') {
      assert.equal(flat, false, `${what}: drawn with its spread`);
    }
  }
  // The freeze that was: E.Q.M. = 1.7e-17 about 0.1.
  const [line] = await recordLines(extremes['three equal readings of 0.1']);
  const { g } = drawnWithinBound(line, '0.1');
  assert.equal(g.flat, true);
  assert.ok(ticks(g.lo, g.hi).length >= 3, 'the axis still has ticks');
});

const generated = process.env.TESTG_SESSIONS;
test('every cycle of the generated sessions is drawn within a bound', { skip: skip || (generated && existsSync(generated) ? false : 'TESTG_SESSIONS is not set') }, async () => {
  const names = readdirSync(/** @type {string} */ (generated)).filter((n) => n.endsWith('.in')).sort();
  let drawn = 0;
  for (const name of names) {
    for (const line of await recordLines(readFileSync(join(/** @type {string} */ (generated), name)))) {
      drawnWithinBound(line, name);
      drawn++;
    }
  }
  assert.ok(drawn > names.length / 2, `${drawn} cycles drawn of ${names.length} sessions`);
});
