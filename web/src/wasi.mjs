// The host side of the WASI imports that testg's module uses: a table of descriptors, an
// object of one class per kind (a standard stream, the preopened directory, a file opened
// in it) with its own operations, and one function per import that takes its arguments
// out of the memory that the caller binds once the module is instantiated and hands them
// to the descriptor.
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

/** @typedef {{ type: number, flags: number, base: bigint, inheriting: bigint }} Fdstat */
/** @typedef {{ type: number, node: number, size: number }} Filestat */

// A descriptor of the table and the operations the module asks of it, on arguments taken
// out of its memory. Each kind of descriptor is a class that overrides what it does; what
// it does not do answers as a descriptor that is not there (EBADF).
class Descriptor {
  /** @param {Uint8Array[]} _chunks the bytes of one write, in order @returns {number} */
  write(_chunks) { return errno.badf; }
  /** @param {number} _room @returns {Uint8Array | null} the bytes read, or null: EBADF */
  read(_room) { return null; }
  /** @returns {Fdstat | null} */
  fdstat() { return null; }
  /** @returns {Filestat | null} */
  filestat() { return null; }
  /** @param {number} _flags @returns {number} */
  setFlags(_flags) { return errno.badf; }
  /** @returns {number} the errno of a seek, or of a read at an offset */
  seek() { return errno.badf; }
  /** @returns {number} */
  pread() { return errno.badf; }
  /** @param {Map<number, Descriptor>} _table @param {number} _fd @returns {number} */
  close(_table, _fd) { return errno.badf; }
  /** @returns {Uint8Array | null} the name of a preopened directory */
  preopenedName() { return null; }
  /**
   * @param {Uint8Array} _path @param {number} _openFlags @param {bigint} _rightsBase @param {number} _fileFlags
   * @returns {{ error: number, file?: Descriptor }}
   */
  open(_path, _openFlags, _rightsBase, _fileFlags) { return { error: errno.badf }; }
}

// Standard input, output or error: a console (a character device with no seek or tell
// rights, which is what isatty() tests) or, as when they are redirected, files. Closing
// one leaves it in place; none can be repositioned.
class StandardStream extends Descriptor {
  /** @param {number} fd @param {boolean} terminal */
  constructor(fd, terminal) {
    super();
    this.node = fd + 1;
    this.terminal = terminal;
    this.access = fd === 0 ? rights.fdRead : rights.fdWrite;
  }

  fdstat() {
    const base = this.terminal ? this.access : this.access | rights.fdSeek | rights.fdTell;
    return { type: this.type(), flags: 0, base, inheriting: 0n };
  }

  filestat() { return { type: this.type(), node: this.node, size: 0 }; }
  type() { return this.terminal ? filetype.characterDevice : filetype.regularFile; }
  setFlags() { return errno.notsup; }
  seek() { return errno.spipe; }
  close() { return errno.success; }
}

// Standard input: io.read is asked once for as many bytes as a read's buffers hold, as
// read(2) on a terminal returns at most one line however large the buffer. It is read
// from where it stands, never at an offset.
class StandardInput extends StandardStream {
  /** @param {boolean} terminal @param {((max: number) => Uint8Array) | undefined} read */
  constructor(terminal, read) {
    super(0, terminal);
    this.source = read ?? null;
  }

  /** @param {number} room */
  read(room) { return this.source === null ? null : this.source(room); }
  pread() { return errno.spipe; }
}

// Standard output or error: each piece of a write handed to the host's sink.
class StandardOutput extends StandardStream {
  /** @param {number} fd @param {boolean} terminal @param {((bytes: Uint8Array) => void) | undefined} sink */
  constructor(fd, terminal, sink) {
    super(fd, terminal);
    this.sink = sink ?? null;
  }

  /** @param {Uint8Array[]} chunks */
  write(chunks) {
    if (this.sink === null) return errno.badf;
    for (const chunk of chunks) this.sink(chunk);
    return errno.success;
  }
}

// A file that the program created in the directory, opened for appending: it takes
// writes alone (each handed to io.directory.write), at its end. Its status is a node of
// its own and the bytes written to it through any descriptor.
class AppendedFile extends Descriptor {
  /** @param {Directory} host @param {{ name: string, node: number, size: number }} entry */
  constructor(host, entry) {
    super();
    this.host = host;
    this.entry = entry;
  }

  /** @param {Uint8Array[]} chunks */
  write(chunks) {
    for (const chunk of chunks) {
      this.entry.size += chunk.length;
      this.host.write(this.entry.name, chunk);
    }
    return errno.success;
  }

  fdstat() { return { type: filetype.regularFile, flags: fdflags.append, base: rights.fdWrite, inheriting: 0n }; }
  filestat() { return { type: filetype.regularFile, node: this.entry.node, size: this.entry.size }; }
  // A request to wait or not to wait changes nothing here, where nothing waits; the file
  // stays written at its end.
  /** @param {number} flags */
  setFlags(flags) { return flags & fdflags.append ? errno.success : errno.notsup; }
  seek() { return errno.spipe; }
  /** @param {Map<number, Descriptor>} table @param {number} fd */
  close(table, fd) {
    table.delete(fd);
    return errno.success;
  }
}

// The preopened directory, io.directory: it holds only the files that the program creates
// in it and appends to, as plain names, no folders.
class PreopenedDirectory extends Descriptor {
  /** @param {Directory} host */
  constructor(host) {
    super();
    this.host = host;
    this.name = new TextEncoder().encode(host.name);
    /** @type {Map<string, { name: string, node: number, size: number }>} the files it holds */
    this.files = new Map();
  }

  fdstat() {
    return { type: filetype.directory, flags: 0, base: rights.pathOpen | rights.pathCreateFile, inheriting: rights.fdWrite };
  }

  filestat() { return { type: filetype.directory, node: 10, size: 0 }; }
  preopenedName() { return this.name; }

  // A file opened for appending: created when asked for and missing, never truncated.
  /** @param {Uint8Array} path @param {number} openFlags @param {bigint} rightsBase @param {number} fileFlags */
  open(path, openFlags, rightsBase, fileFlags) {
    let name;
    try {
      name = new TextDecoder('utf-8', { fatal: true }).decode(path);
    } catch {
      return { error: errno.inval };
    }
    if (name === '' || name === '.' || name === '..') return { error: errno.isdir };
    if (name.includes('/') || name.includes('\0')) return { error: errno.noent };
    if (openFlags & oflags.directory) return { error: errno.notdir };
    // Asked to read or to seek: the directory's files are written at their end alone.
    if ((rightsBase & (rights.fdRead | rights.fdSeek)) !== 0n) return { error: errno.notcapable };
    if ((openFlags & oflags.trunc) || !(fileFlags & fdflags.append)) return { error: errno.notsup };
    let entry = this.files.get(name);
    if (entry !== undefined) {
      if (openFlags & oflags.excl) return { error: errno.exist };
    } else if (openFlags & oflags.creat) {
      entry = { name, node: 100 + this.files.size, size: 0 };
      this.files.set(name, entry);
    } else {
      return { error: errno.noent };
    }
    return { error: errno.success, file: new AppendedFile(this.host, entry) };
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

  // The descriptor table: the three streams, the directory at fd 3 when there is one, and
  // the files opened in it after that.
  const terminal = io.terminal ?? false;
  /** @type {Map<number, Descriptor>} */
  const table = new Map();
  table.set(0, new StandardInput(terminal, io.read));
  table.set(1, new StandardOutput(1, terminal, io.stdout));
  table.set(2, new StandardOutput(2, terminal, io.stderr));
  if (io.directory) table.set(preopenedFd, new PreopenedDirectory(io.directory));
  const absent = new Descriptor();
  /** @type {(fd: number) => Descriptor} */
  const descriptor = (fd) => table.get(fd) ?? absent;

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
    const pairs = iovecs(iovs, iovsLen);
    // Copies: the module's memory may grow (and its buffer detach) after the call.
    const chunks = pairs.filter(([, length]) => length > 0).map(([address, length]) => bytes(address, length).slice());
    const error = descriptor(fd).write(chunks);
    if (error !== errno.success) return error;
    view().setUint32(writtenOut, pairs.reduce((sum, [, length]) => sum + length, 0), true);
    return errno.success;
  }

  // One read of as many bytes as the iovecs hold, filling them in order.
  /** @type {(fd: number, iovs: number, iovsLen: number, readOut: number) => number} */
  function fd_read(fd, iovs, iovsLen, readOut) {
    const targets = iovecs(iovs, iovsLen);
    const got = descriptor(fd).read(targets.reduce((sum, [, length]) => sum + length, 0));
    if (got === null) return errno.badf;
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

  /** @type {(fd: number, statOut: number) => number} */
  function fd_fdstat_get(fd, statOut) {
    const stat = descriptor(fd).fdstat();
    if (stat === null) return errno.badf;
    const v = view();
    v.setUint8(statOut, stat.type);
    v.setUint16(statOut + 2, stat.flags, true);
    v.setBigUint64(statOut + 8, stat.base, true);
    v.setBigUint64(statOut + 16, stat.inheriting, true);
    return errno.success;
  }

  // The status of a descriptor as fstat() gives it: each stream and file its own node,
  // by which the program tells whether its record is its standard output.
  /** @type {(fd: number, statOut: number) => number} */
  function fd_filestat_get(fd, statOut) {
    const stat = descriptor(fd).filestat();
    if (stat === null) return errno.badf;
    bytes(statOut, 64).fill(0);
    const v = view();
    v.setBigUint64(statOut + 8, BigInt(stat.node), true);
    v.setUint8(statOut + 16, stat.type);
    v.setBigUint64(statOut + 24, 1n, true);
    v.setBigUint64(statOut + 32, BigInt(stat.size), true);
    return errno.success;
  }

  /** @type {(fd: number, flags: number) => number} */
  const fd_fdstat_set_flags = (fd, flags) => descriptor(fd).setFlags(flags);
  /** @type {(fd: number, iovs: number, iovsLen: number, offset: bigint, readOut: number) => number} */
  const fd_pread = (fd, _iovs, _iovsLen, _offset, _readOut) => descriptor(fd).pread();
  /** @type {(fd: number, offset: bigint, whence: number, positionOut: number) => number} */
  const fd_seek = (fd, _offset, _whence, _positionOut) => descriptor(fd).seek();
  /** @type {(fd: number) => number} */
  const fd_close = (fd) => descriptor(fd).close(table, fd);

  // The preopened directory, as the C library looks for it at the start: fd 3 is a
  // directory named io.directory.name, and the descriptors after it are not preopened.
  /** @type {(fd: number, prestatOut: number) => number} */
  function fd_prestat_get(fd, prestatOut) {
    const name = descriptor(fd).preopenedName();
    if (name === null) return errno.badf;
    const v = view();
    v.setUint8(prestatOut, 0);  // a directory
    v.setUint32(prestatOut + 4, name.length, true);
    return errno.success;
  }

  /** @type {(fd: number, pathOut: number, length: number) => number} */
  function fd_prestat_dir_name(fd, pathOut, length) {
    const name = descriptor(fd).preopenedName();
    if (name === null) return errno.badf;
    if (length < name.length) return errno.nametoolong;
    bytes(pathOut, name.length).set(name);
    return errno.success;
  }

  // A file opened in a directory takes the lowest free descriptor after the preopened one.
  /**
   * @type {(fd: number, dirflags: number, path: number, pathLength: number, oflags: number,
   *         rightsBase: bigint, rightsInheriting: bigint, fdflags: number, fdOut: number) => number}
   */
  function path_open(fd, _dirflags, path, pathLength, openFlags, rightsBase, _rightsInheriting, fileFlags, fdOut) {
    const { error, file } = descriptor(fd).open(bytes(path, pathLength), openFlags, rightsBase, fileFlags);
    if (file === undefined) return error;
    let newFd = preopenedFd + 1;
    while (table.has(newFd)) newFd++;
    table.set(newFd, file);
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
