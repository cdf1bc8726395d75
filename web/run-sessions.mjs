#!/usr/bin/env node
// Runs testg.wasm under Node's WASI on many sessions in one process: for each BASE.in,
// a run with that file as its standard input and `--record BASE.NAME.record` (its folder
// opened to the program), its standard output and error written to BASE.NAME.out and
// BASE.NAME.err and its exit status to BASE.NAME.status, the bytes that
// `node web/testg-node.mjs MODULE <BASE.in` gives one process a run. The record's clock
// is TESTG_SESSIONS_CLOCK when that is set. The module is
// compiled once; every run has an instance, and so a memory, of its own.
// Usage: node web/run-sessions.mjs MODULE NAME BASE.in...
import { closeSync, openSync, writeFileSync, writeSync } from 'node:fs';
import { basename, dirname, resolve } from 'node:path';
import { WASI, compileModule, programEnvironment, runModule } from './node-wasi.mjs';

const [modulePath, name, ...inputs] = process.argv.slice(2);
if (!modulePath || !name) {
  process.stderr.write('usage: node web/run-sessions.mjs MODULE NAME BASE.in...\n');
  process.exit(2);
}
const module = await compileModule(modulePath);

for (const input of inputs) {
  const base = input.replace(/\.in$/, '');
  const stdin = openSync(input, 'r');
  const stdout = openSync(`${base}.${name}.out`, 'w');
  const stderr = openSync(`${base}.${name}.err`, 'w');
  const clock = process.env.TESTG_SESSIONS_CLOCK;
  const wasi = new WASI({
    version: 'preview1',
    args: ['testg', '--record', `/sessions/${basename(base)}.${name}.record`],
    env: clock === undefined ? programEnvironment() : { SOURCE_DATE_EPOCH: clock },
    preopens: { '/sessions': resolve(dirname(input)) },
    stdin,
    stdout,
    stderr,
    returnOnExit: true,
  });
  const status = await runModule(module, wasi, (text) => writeSync(stderr, text));
  for (const fd of [stdin, stdout, stderr]) closeSync(fd);
  writeFileSync(`${base}.${name}.status`, `${status}\n`);
}
