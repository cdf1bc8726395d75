// Runs testg's module (built with wasm-opt --asyncify, fd_read as the only import that
// may block) to its end, on one thread and with no shared memory.
//
// When io.read returns a Promise, the module's stack is unwound into a data area of its
// own memory, control comes back here, and once the Promise settles the stack is rewound
// and fd_read is called again with the same arguments: this time it gets the bytes. A
// Promise that rejects ends the run with that error (Ctrl-C does so with Interrupted).

import { createWasi, ProcessExit } from './wasi.mjs';

export class Interrupted extends Error {
  constructor() {
    super('interrupted');
  }
}

const pageSize = 65536;

// Returns the exit status (a return from _start is status 0).
export async function runProgram(module, io) {
  let exports = null;
  let memory = null;
  let data = 0;         // the unwind data area: two words (next free, end), then the stack
  let pending = null;   // the Promise the module waits for, while it is unwound
  let rewinding = false;
  let resumed;          // what that Promise gave, handed to fd_read as it is called again

  function read(max) {
    if (rewinding) {
      exports.asyncify_stop_rewind();
      rewinding = false;
      const got = resumed;
      resumed = undefined;
      return got;
    }
    const got = io.read(max);
    if (!(got instanceof Promise)) return got;
    const v = new DataView(memory.buffer);
    v.setUint32(data, data + 8, true);
    v.setUint32(data + 4, data + pageSize, true);
    exports.asyncify_start_unwind(data);
    pending = got;
    return undefined;
  }

  const wasi = createWasi({ ...io, read });
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.imports });
  exports = instance.exports;
  memory = exports.memory;
  wasi.bindMemory(memory);
  // One page past everything the module has: its allocator grows the memory further
  // itself and never hands out what lies below the size it finds.
  data = memory.grow(1) * pageSize;

  try {
    for (;;) {
      exports._start();
      if (pending === null) return 0;
      exports.asyncify_stop_unwind();
      const waitedFor = pending;
      pending = null;
      resumed = await waitedFor;
      rewinding = true;
      exports.asyncify_start_rewind(data);
    }
  } catch (error) {
    if (error instanceof ProcessExit) return error.status;
    throw error;
  }
}

// The imports a module needs that this host does not give (empty when it can run here).
export function missingImports(module) {
  const given = new Set(Object.keys(createWasi({}).imports));
  return WebAssembly.Module.imports(module)
    .filter((i) => i.module !== 'wasi_snapshot_preview1' || !given.has(i.name))
    .map((i) => `${i.module}.${i.name}`);
}
