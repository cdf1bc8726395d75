// testg's module run on typed lines, as the page's tests need it: no terminal, one line
// a read, the record kept in memory.
import { runProgram } from '../src/runner.mjs';

/**
 * The module run with `lines` as its standard input: its status, its output (standard
 * output and error together) and the record it wrote.
 * @param {WebAssembly.Module} module
 * @param {string[]} lines
 */
export async function runLines(module, lines) {
  const input = Buffer.from(lines.map((line) => `${line}\n`).join(''));
  let at = 0;
  const out = [];
  const written = [];
  const status = await runProgram(module, {
    terminal: false,
    args: ['testg', '--record', '/record/testg.jsonl'],
    read: (room) => {
      const lineFeed = input.indexOf(10, at);
      const stop = Math.min(lineFeed < 0 ? input.length : lineFeed + 1, at + room);
      const piece = input.subarray(at, stop);
      at = stop;
      return piece;
    },
    stdout: (b) => out.push(Buffer.from(b)),
    stderr: (b) => out.push(Buffer.from(b)),
    directory: { name: '/record', write: (_file, b) => written.push(Buffer.from(b)) },
  });
  return { status, out: Buffer.concat(out).toString(), record: Buffer.concat(written).toString() };
}
