// How a screen's text is compared: line by line, as a person reads it.

// Text compared line by line as a screen shows it: trailing blanks and the empty lines
// after the last written one are not visible.
/** @param {string} text */
export function visibleLines(text) {
  const lines = text.split(/\r?\n/).map((line) => line.replace(/\r/g, '').trimEnd());
  while (lines.length > 0 && lines.at(-1) === '') lines.pop();
  return lines;
}

// The lines of an xterm.js buffer as visibleLines gives them, a row that wraps joined
// to the row before it.
/** @param {import('@xterm/xterm').IBuffer} buffer */
export function bufferLines(buffer) {
  /** @type {string[]} */
  const lines = [];
  for (let y = 0; y < buffer.length; y++) {
    const line = /** @type {import('@xterm/xterm').IBufferLine} */ (buffer.getLine(y));
    const text = line.translateToString(true);
    if (line.isWrapped) lines[lines.length - 1] += text;
    else lines.push(text);
  }
  return visibleLines(lines.join('\n'));
}
