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
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { WASI, compileModule, programEnvironment, runModule } from './node-wasi.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const modulePath = process.argv[2] ?? join(root, 'build-wasm', 'testg.wasm');
const module = await compileModule(modulePath);

const programArguments = process.argv.slice(3);
/** @type {Record<string, string>} */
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
  env: programEnvironment(),
  preopens,
  stdin: 0,
  stdout: 1,
  stderr: 2,
  returnOnExit: true,
});
process.exit(await runModule(module, wasi, (text) => process.stderr.write(text)));
