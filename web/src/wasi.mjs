// The host side of the WASI imports that testg's module uses: one plain function per
// import, over a memory that the caller binds once the module is instantiated.
//
// Standard input, output and error are the host's `io`:
//   io.terminal        true: file descriptors 0, 1 and 2 are character devices (a console)
//   io.read(max)       up to `max` bytes of standard input as a Uint8Array (empty: end of
//                      input); the shim never waits, so a read that has to wait is the
//                      runner's business (runner.mjs)
//   io.stdout(bytes)   bytes written to standard output
//   io.stderr(bytes)   bytes written to standard error
//   io.args            the command line, the program's name first (default: ["testg"])
//   io.env             the environment, names to values (default: none); e.g.
//                      { SOURCE_DATE_EPOCH: '1766661011' } stops the record's clock
//   io.now()           the time in nanoseconds since 1970-01-01T00:00:00Z as a BigInt
//                      (default: the browser's clock, to the fraction of a millisecond it
//                      gives); random numbers come from crypto.getRandomValues
//   io.directory       optional, one directory preopened as fd 3:
//                        name            its path for the program, e.g. "/record"
//                        write(file, bytes)  bytes written to `file`, a name in it
// The directory holds only files that the program creates and appends to: path_open makes
// a descriptor that takes writes (each handed to io.directory.write) and nothing else.

/** @typedef {{ name: string, write: (file: string, bytes: Uint8Array) => void }} Directory */
/**
 * @typedef {object} WasiIo
 * @property {boolean} [terminal]
 * @property {(max: number) => Uint8Array} [read]
 * @property {(bytes: Uint8Array) => void} [stdout]
 * @property {(bytes: Uint8Array) => void} [stderr]
 * @property {string[]} [args]
 * @property {Record<string, string>} [env]
 * @property {() => bigint} [now]
 * @property {Directory} [directory]
 */

export const errno = {
  success: 0, acces: 2, badf: 8, exist: 20, inval: 28, io: 29, isdir: 31, nametoolong: 37,
  noent: 44, notdir: 54, notsup: 58, spipe: 70, notcapable: 76,
};

const filetype = { characterDevice: 2, directory: 3, regularFile: 4 };
const rights = {
  fdRead: 1n << 1n, fdSeek: 1n << 2n, fdTell: 1n << 5n, fdWrite: 1n << 6n,
  pathCreateFile: 1n << 10n, pathOpen: 1n << 13n,
};
const clocks = { realtime: 0, monotonic: 1 };
const oflags = { creat: 1, directory: 2, excl: 4, trunc: 8 };
const fdflags = { append: 1 };
const preopenedFd = 3;

// Thrown by proc_exit: the run is over, with this status.
export class ProcessExit extends Error {
  /** @param {number} status */
  constructor(status) {
    super(`exit status ${status}`);
    this.status = status;
  }
}

/** @param {WasiIo} io */
export function createWasi(io) {
  /** @type {WebAssembly.Memory | null} */
  let memory = null;
  const buffer = () => /** @type {WebAssembly.Memory} */ (memory).buffer;
  const view = () => new DataView(buffer());
  /** @type {(address: number, length: number) => Uint8Array} */
  const bytes = (address, length) => new Uint8Array(buffer(), address, length);
  const encoder = new TextEncoder();
  const args = (io.args ?? ['testg']).map((arg) => encoder.encode(`${arg}\0`));
  const environment = Object.entries(io.env ?? {}).map(([name, value]) => encoder.encode(`${name}=${value}\0`));
  const directory = io.directory ?? null;
  const directoryName = directory === null ? null : encoder.encode(directory.name);
  /** @type {Map<number, string>} the files opened in the directory, by descriptor */
  const opened = new Map();
  /** @type {Map<string, number>} the files the directory holds, with the bytes written to each */
  const created = new Map();

  /** @type {(iovs: number, count: number) => [number, number][]} the (address, length) pairs of a WASI iovec array */
  function iovecs(iovs, count) {
    const v = view();
    /** @type {[number, number][]} */
    const list = [];
    for (let i = 0; i < count; i++) {
      list.push([v.getUint32(iovs + 8 * i, true), v.getUint32(iovs + 8 * i + 4, true)]);
    }
    return list;
  }

  /** @type {(fd: number, iovs: number, iovsLen: number, writtenOut: number) => number} */
  function fd_write(fd, iovs, iovsLen, writtenOut) {
    const file = opened.get(fd);
    /** @type {((bytes: Uint8Array) => void) | null} */
    let sink = null;
    if (fd === 1 && io.stdout) sink = io.stdout;
    else if (fd === 2 && io.stderr) sink = io.stderr;
    else if (file !== undefined && directory !== null) {
      sink = (b) => {
        created.set(file, (created.get(file) ?? 0) + b.length);
        directory.write(file, b);
      };
    }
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
  /** @type {(fd: number, iovs: number, iovsLen: number, readOut: number) => number} */
  function fd_read(fd, iovs, iovsLen, readOut) {
    if (fd !== 0 || !io.read) return errno.badf;
    const targets = iovecs(iovs, iovsLen);
    const room = targets.reduce((sum, [, length]) => sum + length, 0);
    const got = io.read(room);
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
  // tests. Otherwise the streams are files, as when input is redirected. The preopened
  // directory lets files be created and opened in it for writing; such a file takes
  // writes alone.
  /** @type {(fd: number, statOut: number) => number} */
  function fd_fdstat_get(fd, statOut) {
    let type;
    let base;
    let inheriting = 0n;
    let flags = 0;
    if (fd <= 2) {
      const readOrWrite = fd === 0 ? rights.fdRead : rights.fdWrite;
      type = io.terminal ? filetype.characterDevice : filetype.regularFile;
      base = io.terminal ? readOrWrite : readOrWrite | rights.fdSeek | rights.fdTell;
    } else if (fd === preopenedFd && directory !== null) {
      type = filetype.directory;
      base = rights.pathOpen | rights.pathCreateFile;
      inheriting = rights.fdWrite;
    } else if (opened.has(fd)) {
      type = filetype.regularFile;
      base = rights.fdWrite;
      flags = fdflags.append;
    } else {
      return errno.badf;
    }
    const v = view();
    v.setUint8(statOut, type);
    v.setUint16(statOut + 2, flags, true);
    v.setBigUint64(statOut + 8, base, true);
    v.setBigUint64(statOut + 16, inheriting, true);
    return errno.success;
  }

  // The status of a descriptor as fstat() gives it: each stream and file its own node
  // (the program tells by them whether its record is its standard output), the size of a
  // file in the directory being the bytes written to it.
  /** @type {(fd: number, statOut: number) => number} */
  function fd_filestat_get(fd, statOut) {
    let type;
    let node;
    let size = 0;
    const file = opened.get(fd);
    if (fd <= 2) {
      type = io.terminal ? filetype.characterDevice : filetype.regularFile;
      node = fd + 1;
    } else if (fd === preopenedFd && directory !== null) {
      type = filetype.directory;
      node = 10;
    } else if (file !== undefined) {
      type = filetype.regularFile;
      node = 100 + [...created.keys()].indexOf(file);
      size = created.get(file) ?? 0;
    } else {
      return errno.badf;
    }
    bytes(statOut, 64).fill(0);
    const v = view();
    v.setBigUint64(statOut + 8, BigInt(node), true);
    v.setUint8(statOut + 16, type);
    v.setBigUint64(statOut + 24, 1n, true);
    v.setBigUint64(statOut + 32, BigInt(size), true);
    return errno.success;
  }

  // The directory's files take writes alone; their flags stay those of a file written at
  // its end (a request to wait or not to wait changes nothing here, where nothing waits).
  /** @type {(fd: number, flags: number) => number} */
  function fd_fdstat_set_flags(fd, flags) {
    if (!opened.has(fd)) return fd <= 2 ? errno.notsup : errno.badf;
    return flags & fdflags.append ? errno.success : errno.notsup;
  }

  // Nothing here is read but standard input, and that from where it stands.
  /** @type {(fd: number, iovs: number, iovsLen: number, offset: bigint, readOut: number) => number} */
  function fd_pread(fd, _iovs, _iovsLen, _offset, _readOut) {
    return fd === 0 ? errno.spipe : errno.badf;
  }

  // Nothing here can be repositioned: the standard streams are streams, and the
  // directory's files are written at their end.
  /** @type {(fd: number, offset: bigint, whence: number, positionOut: number) => number} */
  function fd_seek(fd, _offset, _whence, _positionOut) {
    return fd <= 2 || opened.has(fd) ? errno.spipe : errno.badf;
  }

  /** @type {(fd: number) => number} */
  function fd_close(fd) {
    if (fd <= 2) return errno.success;
    return opened.delete(fd) ? errno.success : errno.badf;
  }

  // The preopened directory, as the C library looks for it at the start: fd 3 is a
  // directory named io.directory.name, and the descriptors after it are not preopened.
  /** @type {(fd: number, prestatOut: number) => number} */
  function fd_prestat_get(fd, prestatOut) {
    if (fd !== preopenedFd || directoryName === null) return errno.badf;
    const v = view();
    v.setUint8(prestatOut, 0);  // a directory
    v.setUint32(prestatOut + 4, directoryName.length, true);
    return errno.success;
  }

  /** @type {(fd: number, pathOut: number, length: number) => number} */
  function fd_prestat_dir_name(fd, pathOut, length) {
    if (fd !== preopenedFd || directoryName === null) return errno.badf;
    if (length < directoryName.length) return errno.nametoolong;
    bytes(pathOut, directoryName.length).set(directoryName);
    return errno.success;
  }

  // A file of the directory opened for appending: created when asked for and missing,
  // never truncated. Only plain names directly in the directory are found; it holds no
  // folders.
  /**
   * @type {(fd: number, dirflags: number, path: number, pathLength: number, oflags: number,
   *         rightsBase: bigint, rightsInheriting: bigint, fdflags: number, fdOut: number) => number}
   */
  function path_open(fd, _dirflags, path, pathLength, openFlags, rightsBase, _rightsInheriting, fileFlags, fdOut) {
    if (fd !== preopenedFd || directory === null) return errno.badf;
    let name;
    try {
      name = new TextDecoder('utf-8', { fatal: true }).decode(bytes(path, pathLength));
    } catch {
      return errno.inval;
    }
    if (name === '' || name === '.' || name === '..') return errno.isdir;
    if (name.includes('/') || name.includes('\0')) return errno.noent;
    if (openFlags & oflags.directory) return errno.notdir;
    // Asked to read or to seek: the directory's files are written at their end alone.
    if ((rightsBase & (rights.fdRead | rights.fdSeek)) !== 0n) return errno.notcapable;
    if ((openFlags & oflags.trunc) || !(fileFlags & fdflags.append)) return errno.notsup;
    if (created.has(name)) {
      if (openFlags & oflags.excl) return errno.exist;
    } else if (openFlags & oflags.creat) {
      created.set(name, 0);
    } else {
      return errno.noent;
    }
    let newFd = preopenedFd + 1;
    while (opened.has(newFd)) newFd++;
    opened.set(newFd, name);
    view().setUint32(fdOut, newFd, true);
    return errno.success;
  }

  /** @type {(status: number) => never} */
  function proc_exit(status) {
    throw new ProcessExit(status);
  }

  // The wall clock in nanoseconds: io.now, or the page's time origin plus the time since.
  const now = io.now ?? (() => BigInt(Math.round((performance.timeOrigin + performance.now()) * 1e6)));

  /** @type {(id: number, precision: bigint, timeOut: number) => number} */
  function clock_time_get(id, _precision, timeOut) {
    let time;
    if (id === clocks.realtime) time = now();
    else if (id === clocks.monotonic) time = BigInt(Math.round(performance.now() * 1e6));
    else return errno.inval;
    view().setBigUint64(timeOut, time, true);
    return errno.success;
  }

  // crypto.getRandomValues fills at most 65,536 bytes at a time.
  /** @type {(buffer: number, length: number) => number} */
  function random_get(buffer, length) {
    for (let at = 0; at < length; at += 65536) {
      crypto.getRandomValues(bytes(buffer + at, Math.min(65536, length - at)));
    }
    return errno.success;
  }

  // The command line is io.args, and the environment io.env: each a list of NUL-ended
  // strings, given as their count and size, then as pointers into one buffer.
  /** @type {(list: Uint8Array[], countOut: number, sizeOut: number) => number} */
  function sizesOf(list, countOut, sizeOut) {
    view().setUint32(countOut, list.length, true);
    view().setUint32(sizeOut, list.reduce((n, s) => n + s.length, 0), true);
    return errno.success;
  }
  /** @type {(list: Uint8Array[], pointersOut: number, buffer: number) => number} */
  function copyOf(list, pointersOut, buffer) {
    let at = buffer;
    list.forEach((s, i) => {
      view().setUint32(pointersOut + 4 * i, at, true);
      bytes(at, s.length).set(s);
      at += s.length;
    });
    return errno.success;
  }
  /** @type {(countOut: number, sizeOut: number) => number} */
  const args_sizes_get = (countOut, sizeOut) => sizesOf(args, countOut, sizeOut);
  /** @type {(argvOut: number, argvBuffer: number) => number} */
  const args_get = (argvOut, argvBuffer) => copyOf(args, argvOut, argvBuffer);
  /** @type {(countOut: number, sizeOut: number) => number} */
  const environ_sizes_get = (countOut, sizeOut) => sizesOf(environment, countOut, sizeOut);
  /** @type {(environOut: number, environBuffer: number) => number} */
  const environ_get = (environOut, environBuffer) => copyOf(environment, environOut, environBuffer);

  return {
    imports: {
      fd_write, fd_read, fd_fdstat_get, fd_seek, fd_close, fd_prestat_get, fd_prestat_dir_name,
      path_open, proc_exit, args_sizes_get, args_get, environ_sizes_get, environ_get,
      clock_time_get, random_get, fd_filestat_get, fd_fdstat_set_flags, fd_pread,
    },
    /** @param {WebAssembly.Memory} m */
    bindMemory(m) { memory = m; },
  };
}
