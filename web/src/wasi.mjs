// The host side of the WASI imports that testg's module uses: one plain function per
// import, over a memory that the caller binds once the module is instantiated.
//
// Standard input, output and error are the host's `io`:
//   io.terminal        true: file descriptors 0, 1 and 2 are character devices (a console)
//   io.read(max)       up to `max` bytes of standard input as a Uint8Array (empty: end of
//                      input), null for a failed read, or undefined when the module is
//                      being suspended until the bytes are there (see runner.mjs)
//   io.stdout(bytes)   bytes written to standard output
//   io.stderr(bytes)   bytes written to standard error
// The shim itself never waits.

export const errno = { success: 0, badf: 8, inval: 28, io: 29, spipe: 70 };

const filetype = { characterDevice: 2, regularFile: 4 };
const rights = { fdRead: 1n << 1n, fdSeek: 1n << 2n, fdTell: 1n << 5n, fdWrite: 1n << 6n };

// Thrown by proc_exit: the run is over, with this status.
export class ProcessExit extends Error {
  constructor(status) {
    super(`exit status ${status}`);
    this.status = status;
  }
}

export function createWasi(io) {
  let memory = null;
  const view = () => new DataView(memory.buffer);
  const bytes = (address, length) => new Uint8Array(memory.buffer, address, length);

  // The (address, length) pairs of a WASI iovec array.
  function iovecs(iovs, count) {
    const v = view();
    const list = [];
    for (let i = 0; i < count; i++) {
      list.push([v.getUint32(iovs + 8 * i, true), v.getUint32(iovs + 8 * i + 4, true)]);
    }
    return list;
  }

  function fd_write(fd, iovs, iovsLen, writtenOut) {
    const sink = fd === 1 ? io.stdout : fd === 2 ? io.stderr : null;
    if (sink === null) return errno.badf;
    let written = 0;
    for (const [address, length] of iovecs(iovs, iovsLen)) {
      // A copy: the module's memory may grow (and its buffer detach) after the call.
      if (length > 0) sink(bytes(address, length).slice());
      written += length;
    }
    view().setUint32(writtenOut, written, true);
    return errno.success;
  }

  // One read: io.read is asked once for as many bytes as the iovecs hold, as read(2) on a
  // terminal returns at most one line however large the buffer.
  function fd_read(fd, iovs, iovsLen, readOut) {
    if (fd !== 0) return errno.badf;
    const targets = iovecs(iovs, iovsLen);
    const room = targets.reduce((sum, [, length]) => sum + length, 0);
    const got = io.read(room);
    if (got === undefined) return errno.success;  // unwinding: the result is not looked at
    if (got === null) return errno.io;
    let done = 0;
    for (const [address, length] of targets) {
      const part = got.subarray(done, done + length);
      bytes(address, part.length).set(part);
      done += part.length;
      if (done === got.length) break;
    }
    view().setUint32(readOut, done, true);
    return errno.success;
  }

  // A console is a character device with no seek or tell rights: that is what isatty()
  // tests. Otherwise the streams are files, as when input is redirected.
  function fd_fdstat_get(fd, statOut) {
    if (fd > 2) return errno.badf;
    const v = view();
    const readOrWrite = fd === 0 ? rights.fdRead : rights.fdWrite;
    const type = io.terminal ? filetype.characterDevice : filetype.regularFile;
    const base = io.terminal ? readOrWrite : readOrWrite | rights.fdSeek | rights.fdTell;
    v.setUint8(statOut, type);
    v.setUint16(statOut + 2, 0, true);
    v.setBigUint64(statOut + 8, base, true);
    v.setBigUint64(statOut + 16, 0n, true);
    return errno.success;
  }

  // Standard streams cannot be repositioned.
  function fd_seek(fd, _offset, _whence, _positionOut) {
    return fd > 2 ? errno.badf : errno.spipe;
  }

  function fd_close(fd) {
    return fd > 2 ? errno.badf : errno.success;
  }

  function proc_exit(status) {
    throw new ProcessExit(status);
  }

  // The command line is the program's name alone, and the environment is empty: the
  // program takes neither.
  const programName = new TextEncoder().encode('testg\0');
  function args_sizes_get(countOut, sizeOut) {
    view().setUint32(countOut, 1, true);
    view().setUint32(sizeOut, programName.length, true);
    return errno.success;
  }
  function args_get(argvOut, argvBuffer) {
    view().setUint32(argvOut, argvBuffer, true);
    bytes(argvBuffer, programName.length).set(programName);
    return errno.success;
  }
  function environ_sizes_get(countOut, sizeOut) {
    view().setUint32(countOut, 0, true);
    view().setUint32(sizeOut, 0, true);
    return errno.success;
  }
  function environ_get(_environOut, _environBuffer) {
    return errno.success;
  }

  return {
    imports: {
      fd_write, fd_read, fd_fdstat_get, fd_seek, fd_close, proc_exit,
      args_sizes_get, args_get, environ_sizes_get, environ_get,
    },
    bindMemory(m) { memory = m; },
  };
}
