// The console's line editing: what a terminal in canonical mode does between the start of
// a read and Enter, with a cursor and the lines typed in this run as history.
//
// The editor writes its echo through `write` (text for the terminal: characters, CR, LF
// and cursor movements) and knows the screen only by its width and the column where the
// line starts, so a line longer than the screen wraps and is still edited in place.
//
// A line that the program would read otherwise than its operator expects may be held
// back at its Enter, as heldAt decides from the key that ended it: the line stays on the
// screen as it is, `held` is told why, and Enter again on the same text sends it as typed.

import { heldAt } from './held-line.mjs';

// A canonical-mode line holds at most 4095 characters; further keys are refused with a
// bell, as a terminal refuses them.
export const maxLineLength = 4095;

// Splits what the terminal sends into keys: an escape sequence (CSI or SS3) is one key,
// and so is every other character.
/** @param {string} data @returns {string[]} */
export function splitKeys(data) {
  const keys = [];
  let i = 0;
  while (i < data.length) {
    if (data[i] === '\x1b' && data[i + 1] === '[') {
      let j = i + 2;
      while (j < data.length && !/[\x40-\x7e]/.test(data[j])) j++;
      keys.push(data.slice(i, j + 1));
      i = j + 1;
    } else if (data[i] === '\x1b' && data[i + 1] === 'O' && i + 2 < data.length) {
      keys.push(data.slice(i, i + 3));
      i += 3;
    } else {
      const code = /** @type {number} */ (data.codePointAt(i));  // i is inside data
      const key = String.fromCodePoint(code);
      keys.push(key);
      i += key.length;
    }
  }
  return keys;
}

const keyNames = new Map([
  ['\r', 'enter'], ['\n', 'enter'],
  ['\x7f', 'backspace'], ['\b', 'backspace'],
  ['\x1b[3~', 'delete'],
  ['\x1b[D', 'left'], ['\x1bOD', 'left'],
  ['\x1b[C', 'right'], ['\x1bOC', 'right'],
  ['\x1b[A', 'up'], ['\x1bOA', 'up'],
  ['\x1b[B', 'down'], ['\x1bOB', 'down'],
  ['\x1b[H', 'home'], ['\x1bOH', 'home'], ['\x1b[1~', 'home'], ['\x1b[7~', 'home'], ['\x01', 'home'],
  ['\x1b[F', 'end'], ['\x1bOF', 'end'], ['\x1b[4~', 'end'], ['\x1b[8~', 'end'], ['\x05', 'end'],
  ['\x04', 'end-of-input'],
  ['\x03', 'interrupt'],
  ['\x15', 'kill-line'],
]);

/** @typedef {(line: import('./held-line.mjs').HeldLine) => void} HeldCallback */
/** @typedef {{ end: 'line' | 'partial', text: string } | { end: 'end-of-input' | 'interrupt' }} LineEnd */

export class LineEditor {
  #columns;
  #write;
  #onHeld;
  /** @type {string[]} the lines typed in this run, oldest first */
  #history = [];
  #start = 0;
  /** @type {string[]} */
  #text = [];
  #cursor = 0;
  #physical = 0;
  #pendingWrap = false;
  #browsing = 0;
  /** @type {string[]} */
  #draft = [];
  /** @type {string | null} */
  #held = null;
  #refused = false;

  /**
   * held(line): a line was held back at its Enter, and why; without it no line is held.
   * @param {{ columns: number, write: (text: string) => void, held?: HeldCallback | null }} options
   */
  constructor({ columns, write, held = null }) {
    this.#columns = columns;
    this.#write = write;
    this.#onHeld = held;
    this.#history = [];
    this.begin(0);
  }

  /** A line for Up to bring back, as if typed before. @param {string} line */
  remember(line) {
    this.#history.push(line);
  }

  // The line as it stands, and where the next character goes in it.
  get line() {
    return this.#text.join('');
  }

  get cursor() {
    return this.#cursor;
  }

  /** A read starts with an empty line at `startColumn` of the cursor's row. @param {number} startColumn */
  begin(startColumn) {
    this.#start = startColumn;
    this.#text = [];        // the line, one character per cell
    this.#cursor = 0;       // where the next character goes, 0 to text.length
    this.#physical = this.#start; // offset of the terminal's cursor from the row's start
    this.#pendingWrap = false;   // the cursor sits past the last column, before wrapping
    this.#browsing = this.#history.length; // history entry shown, or history.length: own line
    this.#draft = [];       // the line being typed, kept while browsing the history
    this.#held = null;      // the text held back at the last typed Enter
    this.#refused = false;  // a key was refused since the last accepted one (one bell for all)
  }

  // Handles one key. Returns null while the line goes on, or how the read ends:
  //   { end: 'line', text }           Enter: the text and its line end are delivered
  //   { end: 'partial', text }        Ctrl-D after some text: the text alone is delivered
  //   { end: 'end-of-input' }         Ctrl-D on an empty line
  //   { end: 'interrupt' }            Ctrl-C
  /** @param {string} key @returns {LineEnd | null} */
  key(key) {
    switch (keyNames.get(key)) {
      case 'enter': {
        const typed = this.#text.join('');
        const held = this.#onHeld === null ? null : heldAt(typed, key, this.#held);
        if (held !== null) {
          this.#held = typed;
          /** @type {HeldCallback} */ (this.#onHeld)(held);
          return null;
        }
        this.#moveTo(this.#text.length);
        this.#write('\r\n');
        const text = this.#text.join('');
        if (text !== '' && text !== this.#history.at(-1)) this.#history.push(text);
        return { end: 'line', text };
      }
      case 'end-of-input':
        if (this.#text.length === 0) return { end: 'end-of-input' };
        this.#moveTo(this.#text.length);
        return { end: 'partial', text: this.#text.join('') };
      case 'interrupt':
        this.#moveTo(this.#text.length);
        this.#write('^C\r\n');
        return { end: 'interrupt' };
      case 'backspace':
        if (this.#cursor > 0) this.#remove(this.#cursor - 1);
        return null;
      case 'delete':
        if (this.#cursor < this.#text.length) this.#remove(this.#cursor);
        return null;
      case 'left':
        this.#cursor = Math.max(0, this.#cursor - 1);
        this.#moveTo(this.#cursor);
        return null;
      case 'right':
        this.#cursor = Math.min(this.#text.length, this.#cursor + 1);
        this.#moveTo(this.#cursor);
        return null;
      case 'home':
        this.#cursor = 0;
        this.#moveTo(0);
        return null;
      case 'end':
        this.#cursor = this.#text.length;
        this.#moveTo(this.#cursor);
        return null;
      case 'up':
        if (this.#browsing > 0) this.#show(this.#browsing - 1);
        return null;
      case 'down':
        if (this.#browsing < this.#history.length) this.#show(this.#browsing + 1);
        return null;
      case 'kill-line':
        this.#replace([]);
        return null;
      default:
        if (isTyped(key)) this.#insert(key);
        return null;
    }
  }

  /** @param {string} character */
  #insert(character) {
    if (this.#text.length >= maxLineLength) {
      if (!this.#refused) this.#write('\x07');
      this.#refused = true;
      return;
    }
    this.#refused = false;
    this.#text.splice(this.#cursor, 0, character);
    this.#paint(this.#cursor, 0);
    this.#cursor++;
    this.#moveTo(this.#cursor);
  }

  /** @param {number} index */
  #remove(index) {
    this.#text.splice(index, 1);
    this.#cursor = index;
    this.#moveTo(index);
    this.#paint(index, 1);
    this.#moveTo(index);
  }

  // Shows history entry `index` (history.length: the line that was being typed).
  /** @param {number} index */
  #show(index) {
    if (this.#browsing === this.#history.length) this.#draft = this.#text;
    this.#browsing = index;
    this.#replace(index === this.#history.length ? this.#draft : [...this.#history[index]]);
  }

  /** @param {string[]} characters */
  #replace(characters) {
    const old = this.#text.length;
    this.#moveTo(0);
    this.#text = [...characters];
    this.#paint(0, Math.max(0, old - this.#text.length));
    this.#cursor = this.#text.length;
    this.#moveTo(this.#cursor);
  }

  // Writes the line from `from` to its end, then `blanks` blanks over what it left.
  // The terminal's cursor must be at `from`.
  /** @param {number} from @param {number} blanks */
  #paint(from, blanks) {
    const shown = this.#text.slice(from).map((c) => (c === '\t' ? ' ' : c)).join('');
    const written = shown + ' '.repeat(blanks);
    this.#write(written);
    this.#physical += written.length;
    this.#pendingWrap = written.length > 0 && this.#physical % this.#columns === 0;
  }

  // Moves the terminal's cursor to line offset `offset` with relative moves, row first.
  /** @param {number} offset */
  #moveTo(offset) {
    const target = this.#start + offset;
    if (target === this.#physical && (!this.#pendingWrap || offset === this.#text.length)) return;
    if (target % this.#columns === 0 && offset > 0 && offset === this.#text.length) {
      // The end of a line that fills its last row: the cell after it is on a row that
      // does not exist yet, and the terminal shows that place by writing the last
      // character again, which leaves the cursor waiting to wrap.
      this.#moveTo(offset - 1);
      this.#paint(offset - 1, 0);
      return;
    }
    const [fromRow, fromColumn] = this.#cell(this.#physical, this.#pendingWrap);
    const toRow = Math.floor(target / this.#columns);
    const toColumn = target % this.#columns;
    let moves = '';
    if (toRow < fromRow) moves += `\x1b[${fromRow - toRow}A`;
    if (toRow > fromRow) moves += `\x1b[${toRow - fromRow}B`;
    if (toColumn !== fromColumn || this.#pendingWrap) {
      moves += '\r';
      if (toColumn > 0) moves += `\x1b[${toColumn}C`;
    }
    this.#write(moves);
    this.#physical = target;
    this.#pendingWrap = false;
  }

  // The row (from the line's first row) and column of the terminal's cursor.
  /** @param {number} position @param {boolean} pendingWrap @returns {[number, number]} */
  #cell(position, pendingWrap) {
    if (pendingWrap) return [position / this.#columns - 1, this.#columns - 1];
    return [Math.floor(position / this.#columns), position % this.#columns];
  }
}

// Characters that go into the line: printable ones and TAB.
/** @param {string} key */
function isTyped(key) {
  if (key === '\t') return true;
  const code = key.codePointAt(0) ?? 0;
  return key.length <= 2 && code >= 0x20 && code !== 0x7f && !(code >= 0x80 && code < 0xa0);
}
