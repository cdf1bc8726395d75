// What the Node runners of testg.wasm share (web/testg-node.mjs, one run at this process's
// own descriptors; web/run-sessions.mjs, many runs from and to files): Node's WASI without
// its warning, and the module compiled once.
import { readFile } from 'node:fs/promises';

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
export const { WASI } = await import('node:wasi');

// The environment the program is given: it reads one variable, the record's fixed
// clock, when the caller sets one.
/** @returns {Record<string, string>} */
export function programEnvironment() {
  return process.env.SOURCE_DATE_EPOCH === undefined ? {} : { SOURCE_DATE_EPOCH: process.env.SOURCE_DATE_EPOCH };
}

// The module at `path`, compiled; a module that cannot be read or compiled ends this
// process with status 127, as a command that cannot be run.
export async function compileModule(path) {
  try {
    return await WebAssembly.compile(await readFile(path));
  } catch (error) {
    process.stderr.write(`testg-node: ${path}: ${error.message}\n`);
    process.exit(127);
  }
}

// Runs an instance of `module` under `wasi` to its end and gives its exit status; a trap
// inside the module (the program did not end by itself) is reported through `report` and
// counts as an abort, 134.
export async function runModule(module, wasi, report) {
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  try {
    return wasi.start(instance);
  } catch (error) {
    report(`testg-node: ${error.message}\n`);
    return 134;
  }
}
