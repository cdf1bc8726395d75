// A terminal of the same emulator as the page's (xterm.js, headless) for tests in Node.
import xterm from '@xterm/headless';

export function makeScreen(cols, rows = 12) {
  const terminal = new xterm.Terminal({ cols, rows, allowProposedApi: true });
  return {
    terminal,
    write: (text) => terminal.write(text),
    flushed: () => new Promise((resolve) => terminal.write('', resolve)),
    // The screen's lines from the first, wrapped rows joined, trailing blanks dropped.
    lines() {
      const buffer = terminal.buffer.active;
      const lines = [];
      for (let y = 0; y < buffer.length; y++) {
        const line = buffer.getLine(y);
        const text = line.translateToString(true);
        if (line.isWrapped) lines[lines.length - 1] += text;
        else lines.push(text);
      }
      const trimmed = lines.map((line) => line.trimEnd());
      while (trimmed.length > 0 && trimmed.at(-1) === '') trimmed.pop();
      return trimmed;
    },
    cursor: () => [terminal.buffer.active.cursorX, terminal.buffer.active.baseY + terminal.buffer.active.cursorY],
  };
}
