// The session as the screen shows it: the program's output, standard error included,
// and each typed line as it was delivered, in the order they reached the screen.
//
// Saved as plain text with the program's own line end, CR LF, so the lines the program
// wrote keep their bytes (trailing blanks included) and the file opens as it should in
// any editor, Windows' Notepad as well.

export class Transcript {
  constructor(startedAt = new Date()) {
    this.startedAt = startedAt;
    this.parts = [];
    this.decoders = { stdout: new TextDecoder(), stderr: new TextDecoder() };
  }

  output(stream, bytes) {
    this.parts.push(this.decoders[stream].decode(bytes, { stream: true }));
  }

  // Text that the console itself put on the screen: a typed line's echo, ^C, the status line.
  shown(text) {
    this.parts.push(text);
  }

  text() {
    return this.parts.join('');
  }

  // testg-2026-03-14-093005.txt: the local date and time the run started.
  fileName() {
    const d = this.startedAt;
    const two = (n) => String(n).padStart(2, '0');
    return `testg-${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}-` +
      `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.txt`;
  }
}

// Text compared line by line as a screen shows it: trailing blanks and the empty lines
// after the last written one are not visible.
export function visibleLines(text) {
  const lines = text.split(/\r?\n/).map((line) => line.replace(/\r/g, '').trimEnd());
  while (lines.length > 0 && lines.at(-1) === '') lines.pop();
  return lines;
}

// The lines of an xterm.js buffer as visibleLines gives them, a row that wraps joined
// to the row before it.
export function bufferLines(buffer) {
  const lines = [];
  for (let y = 0; y < buffer.length; y++) {
    const line = buffer.getLine(y);
    const text = line.translateToString(true);
    if (line.isWrapped) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  return visibleLines(lines.join('\n'));
}
