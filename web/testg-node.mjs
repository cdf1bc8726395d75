#!/usr/bin/env node
// Runs testg.wasm under Node's WASI as an ordinary command-line program: its standard
// input, output and error are this process's own descriptors 0, 1 and 2 (a terminal
// stays a terminal, a file or a pipe stays one), and this process exits with the
// program's exit status.
// Usage: node web/testg-node.mjs [path/to/testg.wasm [ARGUMENT...]]   (default:
// build-wasm/testg.wasm in the source tree); the arguments go to the program. For
// `--record FILE` the folder of FILE is preopened under the name the program is given,
// so that the program opens FILE as it does natively (WASI reaches no file outside a
// preopened folder).
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// Before Node 20, node:wasi needs a command-line flag and lacks the options used here.
if (Number(process.versions.node.split('.')[0]) < 20) {
  process.stderr.write(`testg-node: needs Node.js 20 or later (this is ${process.version})\n`);
  process.exit(127);
}

// Node announces its WASI as experimental on standard error; the program's standard
// error must carry only the program's own bytes.
const emitWarning = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type;
  if (type === 'ExperimentalWarning' && String(warning).includes('WASI')) return;
  emitWarning.call(process, warning, ...rest);
};
const { WASI } = await import('node:wasi');

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const modulePath = process.argv[2] ?? join(root, 'build-wasm', 'testg.wasm');

let module;
try {
  module = await WebAssembly.compile(await readFile(modulePath));
} catch (error) {
  process.stderr.write(`testg-node: ${modulePath}: ${error.message}\n`);
  process.exit(127);
}

const programArguments = process.argv.slice(3);
const preopens = {};
const recordAt = programArguments.indexOf('--record');
if (recordAt >= 0 && recordAt + 1 < programArguments.length) {
  // The nearest folder that exists, so that a missing one is the program's own
  // "No such file or directory", as natively.
  let folder = dirname(programArguments[recordAt + 1]);
  while (!existsSync(folder) && dirname(folder) !== folder) folder = dirname(folder);
  preopens[folder] = resolve(folder);
}

const wasi = new WASI({
  version: 'preview1',
  args: ['testg', ...programArguments],
  // The program reads one variable: the record's fixed clock, when the caller sets one.
  env: process.env.SOURCE_DATE_EPOCH === undefined ? {} : { SOURCE_DATE_EPOCH: process.env.SOURCE_DATE_EPOCH },
  preopens,
  stdin: 0,
  stdout: 1,
  stderr: 2,
  returnOnExit: true,
});
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());

let status;
try {
  status = wasi.start(instance);
} catch (error) {
  // A trap inside the module: the program did not end by itself.
  process.stderr.write(`testg-node: ${error.message}\n`);
  status = 134;
}
process.exit(status);
