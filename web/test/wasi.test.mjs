// Each WASI import of the page's host on its own, over a memory laid out by hand.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createWasi, errno, ProcessExit } from '../src/wasi.mjs';

function host(io) {
  const memory = new WebAssembly.Memory({ initial: 1 });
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

test('fd_read: end of input, a failed read, a suspended read, another descriptor', () => {
  const cases = [
    { got: new Uint8Array(0), result: errno.success, count: 0 },
    { got: null, result: errno.io, count: 77 },
    { got: undefined, result: errno.success, count: 77 },  // unwinding: nothing is written
  ];
  for (const { got, result, count } of cases) {
    const { f, view, iovecs } = host({ read: () => got });
    iovecs([[200, 132]]);
    view.setUint32(1000, 77, true);
    assert.equal(f.fd_read(0, 0, 1, 1000), result, String(got));
    assert.equal(view.getUint32(1000, true), count, String(got));
  }
  const { f } = host({ read: () => assert.fail('fd 1 is not read') });
  assert.equal(f.fd_read(1, 0, 1, 1000), errno.badf);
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
