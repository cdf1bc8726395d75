// testg's module, built with Asyncify, run by the page's runner on every whole session
// of the native program's tests: the same standard output, standard error and status,
// byte for byte, with every read suspending the module, at every split of the input.
//
// TESTG_WASM names the module (scripts/web-check sets it); without it these tests are
// skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runProgram, missingImports } from '../src/runner.mjs';
import { parseCycle } from '../src/record.mjs';
import { TerminalConsole, Interrupted } from '../src/console.mjs';
import { Transcript } from '../src/transcript.mjs';
import { visibleLines } from '../src/screen-lines.mjs';
import { makeScreen } from './screen.mjs';

const sessions = join(dirname(fileURLToPath(import.meta.url)), '../../tests/program/sessions');
const wasmPath = process.env.TESTG_WASM;
const skip = wasmPath ? false : 'TESTG_WASM is not set';
const module = wasmPath ? new WebAssembly.Module(readFileSync(wasmPath)) : null;

// Input in pieces of 1 to `most` bytes, each handed over by a Promise that settles later,
// as input that arrives slowly would be.
function slowInput(bytes, most) {
  let at = 0;
  let seed = most;
  return (room) => {
    seed = (seed * 69069 + 1) % 4294967296;
    const size = Math.min(room, 1 + (seed % most));
    const piece = bytes.subarray(at, at + size);
    at += piece.length;
    return new Promise((resolve) => setTimeout(() => resolve(piece), 0));
  };
}

async function run(input, read, more = {}) {
  const out = [];
  const err = [];
  const status = await runProgram(module, {
    terminal: false,
    read: read(input),
    stdout: (b) => out.push(Buffer.from(b)),
    stderr: (b) => err.push(Buffer.from(b)),
    ...more,
  });
  return { status, out: Buffer.concat(out), err: Buffer.concat(err) };
}

test('the module needs no import the host lacks', { skip }, () => {
  assert.deepEqual(missingImports(module), []);
});

test('every whole session gives the golden bytes and status through the runner', { skip }, async () => {
  const names = readdirSync(sessions).filter((n) => n.endsWith('.in')).map((n) => n.slice(0, -3));
  assert.notEqual(names.length, 0);
  for (const name of names) {
    const file = (ext) => readFileSync(join(sessions, `${name}.${ext}`));
    const expected = {
      status: Number(file('status').toString().trim()),
      out: file('out'),
      err: file('err'),
    };
    for (const most of [1, 7, 4096]) {
      const got = await run(file('in'), (bytes) => slowInput(bytes, most));
      assert.equal(got.status, expected.status, `${name}, pieces of at most ${most}`);
      assert.ok(got.out.equals(expected.out), `${name} standard output, pieces of at most ${most}`);
      assert.ok(got.err.equals(expected.err), `${name} standard error, pieces of at most ${most}`);
    }
  }
});

// The console of the page on an emulated screen: keys typed ahead, one line per read,
// a line longer than the read's buffer, Ctrl-C.
async function atConsole(keys) {
  const screen = makeScreen(80, 60);
  const transcript = new Transcript();
  const console = new TerminalConsole(screen.terminal, transcript);
  console.input(keys);
  let status;
  try {
    status = await runProgram(module, console.io());
  } catch (error) {
    if (!(error instanceof Interrupted)) throw error;
    status = 'interrupted';
  }
  await screen.flushed();
  return { status, lines: screen.lines(), transcript: transcript.text() };
}

test('at the console: lines typed ahead are echoed as each read takes them', { skip }, async () => {
  const road = readFileSync(join(sessions, 'road.in'), 'utf8');
  const { status, lines, transcript } = await atConsole(road.replace(/\n/g, '\r'));
  assert.equal(status, 0);
  const sizePrompt = lines.indexOf('DIGITARE LA TAGLIA DEL CAMPIONE....');
  assert.deepEqual(lines.slice(sizePrompt, sizePrompt + 11), [
    'DIGITARE LA TAGLIA DEL CAMPIONE....', '6', '', 'DIGITARE IN FORMATO COLONNA I RISULTATI',
    'DELLE OSSERVAZIONI....', '10.02', '10.05', '9.98', '10.01', '10.5', '9.99',
  ]);
  assert.deepEqual(lines.slice(-3), ['0', '', 'Stop - Program terminated.']);
  assert.deepEqual(visibleLines(transcript), lines);
});

test('at the console: a 140-character line, end of input, Ctrl-C', { skip }, async () => {
  const long = await atConsole(`${'1'.repeat(140)}\r`);
  assert.equal(long.status, 1);
  assert.deepEqual(long.lines.slice(-4), ['1'.repeat(140), '', 'run-time error F6407: READ(CON)', '- terminal buffer overflow']);
  const ended = await atConsole('\x04');
  assert.equal(ended.status, 1);
  assert.deepEqual(ended.lines.slice(-3), ['', 'run-time error F6501: READ(CON)', '- end of file encountered']);
  const interrupted = await atConsole('6\r10.0\x03');
  assert.equal(interrupted.status, 'interrupted');
  assert.deepEqual(interrupted.lines.slice(-2), ['DELLE OSSERVAZIONI....', '10.0^C']);
});

// The page's way of keeping the record: the program started with --record and a file in
// the host's preopened directory "/record".
test('with the page\'s --record, every session keeps its bytes and status, and each completed cycle is one record line', { skip }, async () => {
  const names = readdirSync(sessions).filter((n) => n.endsWith('.in')).map((n) => n.slice(0, -3));
  const runs = new Map();
  for (const name of names) {
    const file = (ext) => readFileSync(join(sessions, `${name}.${ext}`));
    const written = [];
    const got = await run(file('in'), (bytes) => slowInput(bytes, 4096), {
      args: ['testg', '--record', '/record/testg.jsonl'],
      directory: { name: '/record', write: (f, b) => written.push([f, Buffer.from(b)]) },
    });
    assert.equal(got.status, Number(file('status').toString().trim()), name);
    assert.ok(got.out.equals(file('out')), `${name} standard output`);
    assert.ok(got.err.equals(file('err')), `${name} standard error`);
    assert.ok(written.every(([f]) => f === 'testg.jsonl'), name);
    const text = Buffer.concat(written.map(([, b]) => b)).toString();
    const lines = text === '' ? [] : text.split('\n');
    if (lines.length > 0) assert.equal(lines.pop(), '', `${name}: the record ends with a line feed`);
    // One line per write, each a whole cycle, numbered from 1.
    assert.equal(written.length, lines.length, `${name}: one write per cycle`);
    const cycles = lines.map(parseCycle);
    assert.deepEqual(cycles.map((c) => c.cycle), cycles.map((_, i) => i + 1), name);
    // Each line names its run from the host's clock and random bytes: one value for the
    // whole run, another for the next.
    for (const c of cycles) {
      assert.match(c.run ?? '', /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{9}Z-[0-9a-f]{8}$/, name);
      assert.equal(c.run, cycles[0].run, name);
      assert.ok(!runs.has(c.run) || runs.get(c.run) === name, `${name}: the run of ${runs.get(c.run)}`);
      runs.set(c.run, name);
      assert.ok(Math.abs(Date.parse(c.completed ?? '') - Date.now()) < 600000, `${name}: completed ${c.completed}`);
    }
    // The screen shows the whole sample's summary as the record says it does.
    const screen = file('out').toString();
    for (const c of cycles) {
      for (const k of ['M', 'VAR', 'EQM', 'EQMM']) assert.ok(screen.includes(c.summary[k].screen), `${name} cycle ${c.cycle} ${k}`);
    }
  }
});

test('the road\'s record through the page\'s host: the sample as typed, 10.5 flagged at step 1, the purged estimate', { skip }, async () => {
  const written = [];
  await run(readFileSync(join(sessions, 'road.in')), (bytes) => slowInput(bytes, 7), {
    args: ['testg', '--record', '/record/testg.jsonl'],
    // The record's clock stopped, as for the fixture (program_tests checks it natively).
    env: { SOURCE_DATE_EPOCH: '1766661011' },
    directory: { name: '/record', write: (_f, b) => written.push(Buffer.from(b)) },
  });
  const text = Buffer.concat(written).toString();
  // The page's tests draw this line (test/fixtures/road.jsonl) where no program runs.
  assert.equal(text, readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fixtures/road.jsonl'), 'utf8'));
  const [cycle] = text.trimEnd().split('\n').map(parseCycle);
  assert.deepEqual(cycle.sample.map((o) => [o.position, o.value]),
    [[1, '10.02'], [2, '10.05'], [3, '9.98'], [4, '10.01'], [5, '10.5'], [6, '9.99']]);
  assert.deepEqual(cycle.steps.map((s) => [s.n, s.candidate.position, s.flagged]), [[6, 5, true], [5, 2, false]]);
  assert.deepEqual([cycle.verdict, cycle.estimate.n, cycle.estimate.M.screen, cycle.estimate.EQMM.screen],
    ['purged', 5, '10.010000000000000', '1.224744871391592E-002']);
});
