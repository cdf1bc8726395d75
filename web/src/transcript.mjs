// The session as the screen shows it: the program's output, standard error included,
// and each typed line as it was delivered, in the order they reached the screen.
//
// Saved as plain text with the program's own line end, CR LF, so the lines the program
// wrote keep their bytes (trailing blanks included) and the file opens as it should in
// any editor, Windows' Notepad as well.

import { timeStamp } from './save.mjs';

export class Transcript {
  #startedAt;
  /** @type {string[]} */
  #parts = [];
  #decoders = { stdout: new TextDecoder(), stderr: new TextDecoder() };

  constructor(startedAt = new Date()) {
    this.#startedAt = startedAt;
  }

  /** @param {'stdout' | 'stderr'} stream @param {Uint8Array} bytes */
  output(stream, bytes) {
    this.#parts.push(this.#decoders[stream].decode(bytes, { stream: true }));
  }

  /** Text that the console itself put on the screen: a typed line's echo, ^C, the status line. @param {string} text */
  shown(text) {
    this.#parts.push(text);
  }

  text() {
    return this.#parts.join('');
  }

  // testg-2026-03-14-093005.txt: the local date and time the run started.
  fileName() {
    return `testg-${timeStamp(this.#startedAt)}.txt`;
  }
}
