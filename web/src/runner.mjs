// Runs testg's module (built with wasm-opt --asyncify, fd_read as the only import that
// may block) to its end, on one thread and with no shared memory.
//
// io is the WASI host's (wasi.mjs), except that io.read may also return a Promise of the
// bytes. The runner wraps fd_read: when io.read returns a Promise, the module's stack is
// unwound into a data area of its own memory, control comes back here, and once the
// Promise settles the stack is rewound and fd_read is called again with the same
// arguments; this time the shim's read is handed the bytes. So the shim only ever sees
// bytes or the end of input. A Promise that rejects ends the run with that error.

import { createWasi, ProcessExit } from './wasi.mjs';

/**
 * @typedef {Omit<import('./wasi.mjs').WasiIo, 'read'> &
 *   { read?: (max: number) => Uint8Array | Promise<Uint8Array> }} RunnerIo
 */

const pageSize = 65536;

// The read has to wait: thrown through the shim's fd_read, which has written nothing yet.
const mustWait = Symbol('the read waits');

/**
 * Returns the exit status (a return from _start is status 0).
 * @param {WebAssembly.Module} module
 * @param {RunnerIo} io
 * @returns {Promise<number>}
 */
export async function runProgram(module, io) {
  /** @type {any} */
  let exports = null;
  let data = 0;         // the unwind data area: two words (next free, end), then the stack
  /** @type {Promise<Uint8Array> | null} */
  let pending = null;   // the Promise the module waits for, while it is unwound
  /** @type {Uint8Array | null} */
  let resumed = null;   // what that Promise gave, for fd_read as it is called again

  /** @param {number} max */
  function read(max) {
    if (resumed !== null) {
      const got = resumed;
      resumed = null;
      return got;
    }
    const got = io.read ? io.read(max) : new Uint8Array(0);
    if (!(got instanceof Promise)) return got;
    pending = got;
    throw mustWait;
  }

  const wasi = createWasi({ ...io, read });
  const shimRead = wasi.imports.fd_read;
  /** @type {(fd: number, iovs: number, iovsLen: number, readOut: number) => number} */
  function fd_read(fd, iovs, iovsLen, readOut) {
    if (resumed !== null) exports.asyncify_stop_rewind();
    try {
      return shimRead(fd, iovs, iovsLen, readOut);
    } catch (error) {
      if (error !== mustWait) throw error;
      const v = new DataView(exports.memory.buffer);
      v.setUint32(data, data + 8, true);
      v.setUint32(data + 4, data + pageSize, true);
      exports.asyncify_start_unwind(data);
      return 0;  // not looked at: the module unwinds
    }
  }

  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: { ...wasi.imports, fd_read },
  });
  exports = instance.exports;
  wasi.bindMemory(exports.memory);
  // One page past everything the module has: its allocator grows the memory further
  // itself and never hands out what lies below the size it finds.
  data = exports.memory.grow(1) * pageSize;

  try {
    for (;;) {
      exports._start();
      if (pending === null) return 0;
      exports.asyncify_stop_unwind();
      const waitedFor = pending;
      pending = null;
      resumed = await waitedFor;
      exports.asyncify_start_rewind(data);
    }
  } catch (error) {
    if (error instanceof ProcessExit) return error.status;
    throw error;
  }
}

/**
 * The imports a module needs that this host does not give (empty when it can run here).
 * @param {WebAssembly.Module} module
 */
export function missingImports(module) {
  const given = new Set(Object.keys(createWasi({}).imports));
  return WebAssembly.Module.imports(module)
    .filter((i) => i.module !== 'wasi_snapshot_preview1' || !given.has(i.name))
    .map((i) => `${i.module}.${i.name}`);
}
