// The console the program runs at in the page: standard input, output and error all on
// one terminal, with the line editing of canonical mode.
//
// A read waits until the operator ends a line; the line and its line feed are then
// delivered, at most as many bytes per read as the read asks for, the rest on the next
// read, as a terminal delivers them. Keys that come while no read waits (a paste of
// several lines) wait in turn, and each line is echoed only when a read takes it, so a
// pasted column shows on the screen exactly as if it had been typed line by line.

import { LineEditor, splitKeys } from './line-editor.mjs';

// The error a read rejects with when the operator presses Ctrl-C: the run ends there.
export class Interrupted extends Error {
  constructor() {
    super('interrupted');
  }
}

const encoder = new TextEncoder();
const errorColour = '\x1b[91m';
const defaultColour = '\x1b[39m';

/** @typedef {{ write(data: string | Uint8Array): void, cols: number }} Screen */
/** @typedef {{ room: number, resolve: (bytes: Uint8Array) => void, reject: (error: Error) => void }} WaitingRead */

export class TerminalConsole {
  #terminal;
  #transcript;
  #editor;
  #recall;
  #readEnded;
  /** @type {string[]} the lines delivered in this run, as typed */
  #lines = [];
  /** @type {string | null} how the last read ended: 'line', 'partial', 'end-of-input' or 'interrupt' */
  #lastEnd = null;
  /** @type {string[]} keys not yet taken by a read, from keys[next] on */
  #keys = [];
  #next = 0;
  /** @type {Uint8Array | null} bytes of an ended line that a read has not yet taken */
  #delivered = null;
  /** @type {WaitingRead | null} while a read waits */
  #waiting = null;
  #column = 0;  // the cursor's column, followed through everything written
  // The end of the program's output, for the last line it wrote before a read.
  #outputTail = '';
  /** @type {string[]} for each line delivered, the program's last line written before it */
  #prompts = [];

  /**
   * held: the line editor's (told of a typed line held back at its first Enter); readEnded():
   * called as each read's line ends; recall: a line put in the history once the keys
   * typed ahead are used up, for Up to bring back.
   * @param {Screen} terminal write(text or bytes) and cols, as an xterm.js Terminal has them
   * @param {import('./transcript.mjs').Transcript} transcript
   * @param {{ held?: import('./line-editor.mjs').HeldCallback | null, readEnded?: () => void, recall?: string | null }} [options]
   */
  constructor(terminal, transcript, { held = null, readEnded = () => {}, recall = null } = {}) {
    this.#terminal = terminal;
    this.#transcript = transcript;
    this.#editor = new LineEditor({ columns: terminal.cols, write: (/** @type {string} */ text) => terminal.write(text), held });
    this.#recall = recall;
    this.#readEnded = readEnded;
  }

  // The program waits in a read for the operator's line.
  get reading() {
    return this.#waiting !== null;
  }

  // The cursor's column.
  get column() {
    return this.#column;
  }

  // The lines delivered in this run, as typed.
  get lines() {
    return this.#lines;
  }

  // The last line that is not blank of what the program has written, without its
  // trailing blanks: the prompt of the read that waits, if one does.
  get prompt() {
    return this.#outputTail.split(/[\r\n]/).map((line) => line.trimEnd()).filter(Boolean).at(-1) ?? '';
  }

  // The lines delivered in this run, each with the program's last line written before it.
  get delivered() {
    return this.#lines.map((line, k) => ({ line, prompt: this.#prompts[k] }));
  }

  // How the last read ended: 'line', 'partial', 'end-of-input', 'interrupt', or null.
  get lastEnd() {
    return this.#lastEnd;
  }

  /** @returns {import('./runner.mjs').RunnerIo} */
  io() {
    return {
      terminal: true,
      read: (room) => this.read(room),
      stdout: (bytes) => this.output('stdout', bytes),
      stderr: (bytes) => this.output('stderr', bytes),
    };
  }

  /** Keys from the terminal. @param {string} data */
  input(data) {
    // One at a time: a paste may hold more keys than a call takes arguments.
    for (const key of splitKeys(data)) this.#keys.push(key);
    if (this.#waiting !== null) this.#edit();
  }

  // The run is over: what was typed ahead or is left of a line is dropped, as a
  // terminal's input is flushed at the end of a run.
  discardInput() {
    this.#keys = [];
    this.#next = 0;
    this.#delivered = null;
    this.#waiting = null;
  }

  /** @param {'stdout' | 'stderr'} stream @param {Uint8Array} bytes */
  output(stream, bytes) {
    if (stream === 'stderr') this.#terminal.write(errorColour);
    this.#terminal.write(bytes);
    if (stream === 'stderr') this.#terminal.write(defaultColour);
    this.#transcript.output(stream, bytes);
    this.#follow(bytes);
    this.#outputTail = (this.#outputTail + String.fromCharCode(...bytes.subarray(-512))).slice(-512);
  }

  /** Writes console text (not the program's) to the screen and the transcript. @param {string} text */
  show(text) {
    this.#terminal.write(text);
    this.#transcript.shown(text);
    this.#follow(encoder.encode(text));
  }

  /** @param {number} room @returns {Uint8Array | Promise<Uint8Array>} */
  read(room) {
    if (this.#delivered !== null) return this.#take(room);
    if (this.#recall !== null && this.#next === this.#keys.length) {
      this.#editor.remember(this.#recall);
      this.#recall = null;
    }
    this.#editor.begin(this.#column % this.#terminal.cols);
    // A Promise even when the line was typed ahead: the module waits the same way.
    return new Promise((resolve, reject) => {
      this.#waiting = { room, resolve, reject };
      this.#edit();
    });
  }

  // Hands the waiting read keys until its line ends.
  #edit() {
    while (this.#waiting !== null && this.#next < this.#keys.length) {
      const ended = this.#editor.key(this.#keys[this.#next++]);
      if (ended !== null) this.#end(ended);
    }
    // The keys taken go, in one step rather than one at a time (a paste may be long).
    if (this.#next === this.#keys.length || this.#next > 4096) {
      this.#keys = this.#keys.slice(this.#next);
      this.#next = 0;
    }
  }

  /** @param {import('./line-editor.mjs').LineEnd} ended */
  #end(ended) {
    const { room, resolve, reject } = /** @type {WaitingRead} */ (this.#waiting);
    this.#waiting = null;
    this.#lastEnd = ended.end;
    this.#readEnded();
    switch (ended.end) {
      case 'line':
        this.#lines.push(ended.text);
        this.#prompts.push(this.prompt);
        this.#echoed(`${shownText(ended.text)}\r\n`);
        this.#delivered = encoder.encode(`${ended.text}\n`);
        resolve(this.#take(room));
        break;
      case 'partial':
        this.#echoed(shownText(ended.text));
        this.#delivered = encoder.encode(ended.text);
        resolve(this.#take(room));
        break;
      case 'end-of-input':
        resolve(new Uint8Array(0));
        break;
      case 'interrupt':
        this.#echoed('^C\r\n');
        reject(new Interrupted());
        break;
      default:
        reject(new Error(`the line editor ended a line as ${/** @type {{ end: string }} */ (ended).end}`));
    }
  }

  // The editor has put `text` on the screen already; the transcript and the column
  // follow it.
  /** @param {string} text */
  #echoed(text) {
    this.#transcript.shown(text);
    this.#follow(encoder.encode(text));
  }

  /** @param {number} room */
  #take(room) {
    const delivered = /** @type {Uint8Array} */ (this.#delivered);
    const bytes = delivered.subarray(0, room);
    this.#delivered = bytes.length < delivered.length ? delivered.subarray(room) : null;
    return bytes;
  }

  /** @param {Uint8Array} bytes */
  #follow(bytes) {
    for (const b of bytes) {
      if (b === 0x0d || b === 0x0a) this.#column = 0;
      else if (b < 0x80 || b >= 0xc0) this.#column++;  // not a UTF-8 continuation byte
    }
  }
}

/** A TAB shows as one blank in the editor. @param {string} text */
function shownText(text) {
  return text.replace(/\t/g, ' ');
}
