// A terminal of the same emulator as the page's (xterm.js, headless) for tests in Node.
import xterm from '@xterm/headless';
import { bufferLines } from '../src/screen-lines.mjs';

export function makeScreen(cols, rows = 12) {
  const terminal = new xterm.Terminal({ cols, rows, allowProposedApi: true });
  return {
    terminal,
    write: (text) => terminal.write(text),
    flushed: () => new Promise((resolve) => terminal.write('', () => resolve(undefined))),
    // The screen's lines from the first, wrapped rows joined, trailing blanks dropped.
    lines: () => bufferLines(terminal.buffer.active),
    cursor: () => [terminal.buffer.active.cursorX, terminal.buffer.active.baseY + terminal.buffer.active.cursorY],
  };
}
