// Each WASI import of the page's host on its own, over a memory laid out by hand.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createWasi, errno, ProcessExit } from '../src/wasi.mjs';

function host(io) {
  const memory = new WebAssembly.Memory({ initial: 2 });  // room for random_get past 65,536 bytes
  const wasi = createWasi(io);
  wasi.bindMemory(memory);
  const view = new DataView(memory.buffer);
  const bytes = new Uint8Array(memory.buffer);
  // iovecs at 0: (address, length) pairs; the result word at 1000.
  const iovecs = (pairs) => pairs.forEach(([a, l], i) => {
    view.setUint32(8 * i, a, true);
    view.setUint32(8 * i + 4, l, true);
  });
  return { f: wasi.imports, view, bytes, iovecs };
}
const text = (bytes) => new TextDecoder().decode(bytes);

test('fd_write gathers every iovec of one call onto its stream, in order', () => {
  const out = [];
  const err = [];
  const { f, view, bytes, iovecs } = host({ stdout: (b) => out.push(text(b)), stderr: (b) => err.push(text(b)) });
  bytes.set(new TextEncoder().encode('ABCDEFGH'), 100);
  iovecs([[100, 3], [106, 2], [103, 0]]);
  assert.equal(f.fd_write(1, 0, 3, 1000), errno.success);
  assert.equal(view.getUint32(1000, true), 5);
  assert.equal(f.fd_write(2, 0, 1, 1000), errno.success);
  assert.deepEqual([out.join(''), err.join('')], ['ABCGH', 'ABC']);
  assert.equal(f.fd_write(0, 0, 1, 1000), errno.badf);
  assert.equal(f.fd_write(3, 0, 1, 1000), errno.badf);
});

test('fd_write hands over copies, which stay as written when the memory changes', () => {
  const out = [];
  const { f, bytes, iovecs } = host({ stdout: (b) => out.push(b) });
  bytes.set([65, 66], 100);
  iovecs([[100, 2]]);
  f.fd_write(1, 0, 1, 1000);
  bytes.set([0, 0], 100);
  assert.equal(text(out[0]), 'AB');
});

test('fd_read asks once for the room of all iovecs and fills them in order', () => {
  const asked = [];
  const { f, view, bytes, iovecs } = host({
    read: (room) => { asked.push(room); return new TextEncoder().encode('12345\n'); },
  });
  iovecs([[200, 4], [300, 132]]);
  assert.equal(f.fd_read(0, 0, 2, 1000), errno.success);
  assert.deepEqual(asked, [136]);
  assert.equal(view.getUint32(1000, true), 6);
  assert.equal(text(bytes.subarray(200, 204)) + text(bytes.subarray(300, 302)), '12345\n');
});

test('fd_read: end of input, another descriptor', () => {
  const { f, view, iovecs } = host({ read: () => new Uint8Array(0) });
  iovecs([[200, 132]]);
  view.setUint32(1000, 77, true);
  assert.equal(f.fd_read(0, 0, 1, 1000), errno.success);
  assert.equal(view.getUint32(1000, true), 0);
  const other = host({ read: () => assert.fail('fd 1 is not read') });
  assert.equal(other.f.fd_read(1, 0, 1, 1000), errno.badf);
});

test('fd_fdstat_get: a terminal is a character device without seek and tell rights', () => {
  const seekOrTell = (1n << 2n) | (1n << 5n);
  for (const terminal of [true, false]) {
    const { f, view } = host({ terminal });
    for (const fd of [0, 1, 2]) {
      assert.equal(f.fd_fdstat_get(fd, 500), errno.success);
      const type = view.getUint8(500);
      const rights = view.getBigUint64(508, true);
      assert.equal(type, terminal ? 2 : 4, `fd ${fd}`);
      assert.equal((rights & seekOrTell) === 0n, terminal, `fd ${fd}`);
      assert.equal((rights & (fd === 0 ? 1n << 1n : 1n << 6n)) !== 0n, true, `fd ${fd}`);
    }
    assert.equal(f.fd_fdstat_get(3, 500), errno.badf);
  }
});

test('fd_seek fails on the standard streams, fd_close accepts them, proc_exit throws the status; the command line is the name alone', () => {
  const { f, view } = host({});
  assert.equal(f.fd_seek(0, 0n, 0, 600), errno.spipe);
  assert.equal(f.fd_seek(5, 0n, 0, 600), errno.badf);
  assert.equal(f.fd_close(1), errno.success);
  assert.equal(f.fd_close(7), errno.badf);
  assert.throws(() => f.proc_exit(132), (e) => e instanceof ProcessExit && e.status === 132);
  view.setUint32(700, 9, true);
  view.setUint32(704, 9, true);
  assert.equal(f.environ_sizes_get(700, 704), errno.success);
  assert.deepEqual([view.getUint32(700, true), view.getUint32(704, true)], [0, 0]);
  assert.equal(f.args_sizes_get(700, 704), errno.success);
  assert.deepEqual([view.getUint32(700, true), view.getUint32(704, true)], [1, 6]);
  assert.equal(f.args_get(800, 900), errno.success);
  const argv0 = view.getUint32(800, true);
  assert.equal(new TextDecoder().decode(new Uint8Array(view.buffer, argv0, 6)), 'testg\0');
});

test('the command line is io.args when given: argv pointers into one buffer, each argument ending in NUL', () => {
  const { f, view } = host({ args: ['testg', '--record', '/record/testg.jsonl'] });
  assert.equal(f.args_sizes_get(700, 704), errno.success);
  assert.deepEqual([view.getUint32(700, true), view.getUint32(704, true)], [3, 6 + 9 + 20]);
  assert.equal(f.args_get(800, 900), errno.success);
  const read = (at) => {
    const all = new Uint8Array(view.buffer);
    return new TextDecoder().decode(all.subarray(at, all.indexOf(0, at)));
  };
  assert.deepEqual([0, 1, 2].map((i) => read(view.getUint32(800 + 4 * i, true))), ['testg', '--record', '/record/testg.jsonl']);
  assert.equal(view.getUint32(800, true), 900);
});

test('the environment is io.env, NAME=VALUE entries each ending in NUL; the clocks and the random bytes', () => {
  const { f, view, bytes } = host({ env: { SOURCE_DATE_EPOCH: '1766661011', B: '' }, now: () => 1766661011123456789n });
  assert.equal(f.environ_sizes_get(700, 704), errno.success);
  assert.deepEqual([view.getUint32(700, true), view.getUint32(704, true)], [2, 29 + 3]);
  assert.equal(f.environ_get(800, 900), errno.success);
  const all = new Uint8Array(view.buffer);
  const read = (at) => new TextDecoder().decode(all.subarray(at, all.indexOf(0, at)));
  assert.deepEqual([0, 1].map((i) => read(view.getUint32(800 + 4 * i, true))), ['SOURCE_DATE_EPOCH=1766661011', 'B=']);

  assert.equal(f.clock_time_get(0, 1n, 1000), errno.success);
  assert.equal(view.getBigUint64(1000, true), 1766661011123456789n);
  assert.equal(f.clock_time_get(9, 1n, 1000), errno.inval);
  // Without io.now, the browser's clock: within a second of Date.now().
  const real = host({});
  assert.equal(real.f.clock_time_get(0, 1n, 1000), errno.success);
  const ms = Number(real.view.getBigUint64(1000, true) / 1000000n);
  assert.ok(Math.abs(ms - Date.now()) < 1000, `${ms} against ${Date.now()}`);
  assert.equal(real.f.clock_time_get(1, 1n, 1008), errno.success);

  // Random bytes fill exactly the buffer, past 65,536 bytes too.
  bytes.fill(0, 2000, 2000 + 70000 + 8);
  assert.equal(f.random_get(2000, 70000), errno.success);
  assert.ok(bytes.subarray(2000, 2000 + 70000).some((b) => b !== 0));
  assert.ok(bytes.subarray(2000 + 65536, 2000 + 70000).some((b) => b !== 0), 'the part past 65,536 bytes');
  assert.ok(bytes.subarray(2000 + 70000, 2000 + 70008).every((b) => b === 0), 'nothing past the buffer');
});

// The preopened directory as the C library's open() uses it: fd_prestat_get and
// fd_prestat_dir_name from fd 3 on until EBADF, fd_fdstat_get on the directory for the
// rights its files may have, then path_open relative to it.
function withDirectory() {
  const written = [];
  const h = host({ directory: { name: '/record', write: (file, b) => written.push([file, text(b)]) } });
  const name = (s) => {
    const encoded = new TextEncoder().encode(s);
    h.bytes.set(encoded, 2000);
    return [2000, encoded.length];
  };
  // path_open(dirfd, dirflags, path, length, oflags, base, inheriting, fdflags, fd out at 1100)
  const open = (path, { oflags = 1, base = 1n << 6n, fdflags = 1, dirfd = 3 } = {}) => {
    const [at, length] = name(path);
    h.view.setUint32(1100, 99, true);
    const result = h.f.path_open(dirfd, 1, at, length, oflags, base, 1n << 6n, fdflags, 1100);
    return { result, fd: h.view.getUint32(1100, true) };
  };
  return { ...h, written, open };
}

test('fd 3 is the preopened directory "/record", and the only one', () => {
  const { f, view, bytes } = withDirectory();
  assert.equal(f.fd_prestat_get(3, 1200), errno.success);
  assert.deepEqual([view.getUint8(1200), view.getUint32(1204, true)], [0, 7]);
  assert.equal(f.fd_prestat_dir_name(3, 1300, 7), errno.success);
  assert.equal(text(bytes.subarray(1300, 1307)), '/record');
  assert.equal(f.fd_prestat_dir_name(3, 1300, 6), errno.nametoolong);
  assert.equal(f.fd_prestat_get(4, 1200), errno.badf);
  assert.equal(f.fd_prestat_dir_name(4, 1300, 7), errno.badf);
  assert.equal(f.fd_fdstat_get(3, 500), errno.success);
  assert.equal(view.getUint8(500), 3, 'a directory');
  assert.equal(view.getBigUint64(516, true) & (1n << 6n), 1n << 6n, 'its files may be written');
  // Without a directory nothing is preopened.
  const bare = host({});
  assert.equal(bare.f.fd_prestat_get(3, 1200), errno.badf);
  assert.equal(bare.f.fd_fdstat_get(3, 500), errno.badf);
});

test('path_open creates a file for appending; its writes reach io.directory.write in order, until it is closed', () => {
  const { f, view, bytes, iovecs, written, open } = withDirectory();
  const first = open('testg.jsonl');
  assert.deepEqual(first, { result: errno.success, fd: 4 });
  assert.equal(f.fd_fdstat_get(4, 500), errno.success);
  assert.deepEqual([view.getUint8(500), view.getUint16(502, true)], [4, 1], 'a regular file, append');
  bytes.set(new TextEncoder().encode('{"cycle":1}\n{"cycle":2}\n'), 100);
  iovecs([[100, 12]]);
  assert.equal(f.fd_write(4, 0, 1, 1000), errno.success);
  assert.equal(view.getUint32(1000, true), 12);
  iovecs([[112, 10], [122, 2]]);
  assert.equal(f.fd_write(4, 0, 2, 1000), errno.success);
  assert.deepEqual(written, [['testg.jsonl', '{"cycle":1}\n'], ['testg.jsonl', '{"cycle":2'], ['testg.jsonl', '}\n']]);
  assert.equal(f.fd_seek(4, 0n, 0, 600), errno.spipe);
  // A second descriptor while the first is open, and the first number again once closed.
  assert.deepEqual(open('testg.jsonl'), { result: errno.success, fd: 5 });
  assert.equal(f.fd_close(4), errno.success);
  assert.equal(f.fd_close(4), errno.badf);
  assert.equal(f.fd_write(4, 0, 1, 1000), errno.badf);
  assert.deepEqual(open('testg.jsonl', { oflags: 0 }), { result: errno.success, fd: 4 }, 'it exists now');
});

// What the program asks of its record file: its status (a node of its own, not standard
// output's; its size the bytes written), to stop waiting on it, and no reading.
test('fd_filestat_get tells the streams and the files apart; fd_fdstat_set_flags keeps a file appending; fd_pread reads nothing', () => {
  const { f, view, bytes, iovecs, open } = withDirectory();
  const stat = (fd) => {
    assert.equal(f.fd_filestat_get(fd, 2000), errno.success, `fd ${fd}`);
    return { ino: view.getBigUint64(2008, true), type: view.getUint8(2016), size: view.getBigUint64(2032, true) };
  };
  assert.equal(open('a.jsonl', { fdflags: 1 | 4 }).result, errno.success, 'append, without waiting');
  assert.equal(open('b.jsonl').result, errno.success);
  bytes.set(new TextEncoder().encode('{"cycle":1}\n'), 100);
  iovecs([[100, 12]]);
  assert.equal(f.fd_write(4, 0, 1, 1000), errno.success);
  const [input, output, error, dir, a, b] = [0, 1, 2, 3, 4, 5].map(stat);
  assert.equal(new Set([input, output, error, dir, a, b].map((s) => s.ino)).size, 6, 'a node each');
  assert.deepEqual([a.type, a.size, b.size, dir.type], [4, 12n, 0n, 3]);
  assert.equal(f.fd_filestat_get(9, 2000), errno.badf);
  assert.equal(f.fd_fdstat_set_flags(4, 1), errno.success);
  assert.equal(f.fd_fdstat_set_flags(4, 0), errno.notsup, 'a file of the directory is written at its end');
  assert.equal(f.fd_fdstat_set_flags(9, 1), errno.badf);
  assert.equal(f.fd_pread(4, 0, 1, 0n, 1000), errno.badf);
  assert.equal(f.fd_pread(0, 0, 1, 0n, 1000), errno.spipe);
});

test('path_open refuses what the directory does not hold or give', () => {
  const { open } = withDirectory();
  /** @type {[string, { oflags?: number, base?: bigint, fdflags?: number, dirfd?: number }, number][]} */
  const cases = [
    ['missing.jsonl', { oflags: 0 }, errno.noent],             // not there, not created
    ['sub/testg.jsonl', {}, errno.noent],                       // no folders
    ['..', {}, errno.isdir],
    ['', {}, errno.isdir],
    ['testg.jsonl', { oflags: 1 | 2 }, errno.notdir],          // opened as a directory
    ['testg.jsonl', { oflags: 1 | 8 }, errno.notsup],          // truncated
    ['testg.jsonl', { fdflags: 0 }, errno.notsup],             // written other than at the end
    ['testg.jsonl', { base: (1n << 6n) | (1n << 1n) }, errno.notcapable], // read
    ['testg.jsonl', { dirfd: 4 }, errno.badf],
  ];
  for (const [path, options, result] of cases) {
    assert.equal(open(path, options).result, result, `${path} ${JSON.stringify(options, (_, v) => (typeof v === 'bigint' ? String(v) : v))}`);
  }
  assert.equal(open('testg.jsonl').result, errno.success);
  assert.equal(open('testg.jsonl', { oflags: 1 | 4 }).result, errno.exist, 'O_EXCL on a file that exists');
  assert.equal(host({}).f.path_open(3, 0, 0, 1, 1, 1n << 6n, 0n, 1, 1100), errno.badf, 'no directory');
});
