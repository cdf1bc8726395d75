// The page's runs (run.mjs) at an emulated screen, with testg's module: a run that faults
// in the middle of its record's line ends as any run does, and the next run's record
// lines are whole cycles, none glued to what the faulted run left.
//
// TESTG_WASM names the module (scripts/web-check sets it); without it the test is skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Runs } from '../src/run.mjs';
import { RecordStore } from '../src/record.mjs';
import { recordArguments, recordDirectory } from '../src/results-panel.mjs';
import { pageWords } from '../src/words.mjs';
import { makeScreen } from './screen.mjs';

const wasmPath = process.env.TESTG_WASM;
const skip = wasmPath ? false : 'TESTG_WASM is not set';

const road = readFileSync(new URL('../../tests/program/sessions/road.in', import.meta.url), 'utf8').replace(/\n/g, '\r');

test('a module that faults mid-run, in its record\'s line: the unfinished line is dropped and said, the next run\'s lines all parse', { skip }, async () => {
  const screen = makeScreen(80, 40);
  const terminal = Object.assign(screen.terminal, { focus() {} });
  // The results panel's part in a run: the record's bytes into its store, the end of a
  // run told. The first run's module faults once half its first line is written.
  const store = new RecordStore();
  const dropped = [];
  let fault = true;
  const results = {
    recording: () => ({
      args: recordArguments,
      directory: {
        name: recordDirectory,
        write: (/** @type {string} */ _file, /** @type {Uint8Array} */ bytes) => {
          if (!fault) return store.write(bytes);
          fault = false;
          store.write(bytes.subarray(0, bytes.length >> 1));
          throw new Error('the module faulted');
        },
      },
    }),
    runEnded: () => dropped.push(store.endRun()),
  };
  const statuses = [];
  /** @type {string | null} keys typed once the next run is running */
  let keys = null;
  const runs = new Runs(/** @type {any} */ ({
    terminal,
    words: pageWords.en,
    results,
    module: WebAssembly.compile(readFileSync(/** @type {string} */ (wasmPath))),
    hint: { hold: () => false, clear() {} },
    status: (/** @type {string} */ text) => statuses.push(text),
    changed: () => {
      if (runs.running && keys !== null) {
        runs.input(keys);
        keys = null;
      }
    },
    ending() {},
  }));
  keys = road;
  await runs.start();
  await screen.flushed();
  assert.ok(runs.idle, 'the faulted run has ended');
  assert.equal(statuses.at(-1), pageWords.en.cannotRun);
  assert.deepEqual(dropped, [true], 'its unfinished line dropped');
  await screen.flushed();
  assert.ok(screen.lines().some((l) => l.includes('the module faulted')), 'the fault on the screen');

  keys = road;
  await runs.start();
  assert.equal(runs.lastStatus, 0);
  assert.deepEqual(dropped, [true, false]);
  const lines = new TextDecoder().decode(store.bytes()).split('\n');
  assert.equal(lines.pop(), '');
  assert.equal(lines.length, 1);
  for (const line of lines) assert.doesNotThrow(() => JSON.parse(line));
  assert.equal(store.setAside, 0);
  assert.deepEqual(store.cycles.map((c) => [c.run, c.cycle.cycle, c.cycle.verdict]), [[1, 1, 'purged']]);
});
