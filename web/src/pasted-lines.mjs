// What a paste types: its text as lines, and, where those lines are rows of several
// values (cells copied from a spreadsheet, between TABs or blanks), the one column
// chosen of them; each cell read as a person would read it, the reading chosen for the
// whole paste, and the cells that are no number (a header row) left out. And where the
// program's dialogue is (from its last prompt and the lines delivered), whether a paste
// goes past the prompt it was pasted at, and the sample as it was typed.

import { conventions, fieldsOf, heldLine, inProgramForm, isNumber, lineEnd, readAs, readUnder, readingsOf } from './held-line.mjs';

// A paste's text as keys: its line ends as the pasted line end, its control characters
// other than TAB and the line ends gone (a pasted ^C or ^D is no key of the operator's).
/** @param {string} text */
export function cleanPaste(text) {
  // eslint-disable-next-line no-control-regex -- the control characters are what it removes
  return text.replace(/\r\n?/g, lineEnd.pasted).replace(/[\x00-\x08\x0b-\x1f\x7f-\x9f]/g, '');
}

/**
 * Whether the numbers of `cells` count 1, 2, 3... (or from any start, by one): the
 * rows' numbers beside their values.
 * @param {string[]} cells
 */
function countsRows(cells) {
  const numbers = cells.filter((c) => c !== '' && isNumber(c)).map((c) => Number(readingsOf(c)[0]));
  return numbers.length > 1 && numbers.every((n, k) => Number.isInteger(n) && n === numbers[0] + k);
}

/**
 * The columns of pasted lines, or null when each line is one value. A column is numeric
 * when at least half of its cells are numbers; the one chosen at first is the last
 * numeric column that does not count the rows (the readings beside their numbers), else
 * the last numeric one, or the last.
 * @param {string[]} lines
 * @returns {{ count: number, numeric: boolean[], chosen: number } | null}
 */
export function columnsOf(lines) {
  const rows = lines.map(fieldsOf);
  const count = Math.max(0, ...rows.map((r) => r.length));
  if (count < 2) return null;
  const cellsOf = (/** @type {number} */ k) => rows.map((r) => r[k] ?? '').filter((c) => c !== '');
  const numeric = Array.from({ length: count }, (_, k) => {
    const cells = cellsOf(k);
    return cells.length > 0 && cells.filter(isNumber).length * 2 >= cells.length;
  });
  const readings = numeric.map((n, k) => n && !countsRows(cellsOf(k)));
  const chosen = readings.includes(true) ? readings.lastIndexOf(true) : numeric.lastIndexOf(true);
  return { count, numeric, chosen: chosen < 0 ? count - 1 : chosen };
}

/**
 * The lines of a paste, or the cell of `column` of each (0 for the first), as pasted.
 * @param {string} text
 * @param {number | null} [column]
 */
export function cellsOf(text, column = null) {
  const lines = cleanPaste(text).split(lineEnd.pasted);
  if (lines.at(-1) === '') lines.pop();
  return column === null ? lines : lines.map((line) => fieldsOf(line)[column] ?? '');
}

/**
 * One way of reading a paste's numbers: 'asIs' types them as they stand; 'each' types
 * each in the program's form where it reads one way only; any other names a way of
 * writing numbers that reads every one of them.
 * @typedef {{ key: string, example: string, typed: string[] }} Reading
 */

/**
 * @typedef {object} CellPlan
 * @property {string} cell the cell as pasted
 * @property {string} typed the line typed for it, under the reading chosen
 * @property {'empty' | 'text' | 'converted' | 'twoWays' | 'misread' | null} mark
 *   'text' a cell that is no number (a header); 'converted' typed otherwise than pasted;
 *   'twoWays' a number that two ways of writing read differently, typed as it stands;
 *   'misread' typed as it stands though the program reads another number
 * @property {boolean} out left out of what is typed
 */

/**
 * What the panel would type of `cells`: the ways of reading them, the one chosen at
 * first, and each cell's line under `reading` (the one chosen at first where null).
 * Ways of writing that read every number the same give one reading; a paste of lines
 * in the program's own form is read as it stands, unless others need a way that reads
 * them otherwise (1.234 among 1.234,56). Where the ways disagree, none is chosen.
 * @param {string[]} cells
 * @param {{ reading?: string | null, keepText?: boolean }} [choice]
 */
export function planOf(cells, { reading = null, keepText = false } = {}) {
  const numbers = cells.filter((c) => c.trim() !== '' && isNumber(c));
  /** @type {Reading[]} */
  const readings = [{ key: 'asIs', example: '', typed: cells }];
  /** @type {string | null} */
  let chosen = 'asIs';
  const allPlain = numbers.every(inProgramForm);
  const byWay = [{ key: 'program', read: (/** @type {string} */ c) => (inProgramForm(c) ? c.trim() : null) },
    ...conventions.map((convention, k) => ({ key: `way${k}`, read: (/** @type {string} */ c) => readUnder(c, convention) }))];
  /** @type {Map<string, Reading>} */
  const distinct = new Map();
  for (const way of byWay) {
    const values = numbers.map(way.read);
    if (values.some((v) => v === null)) continue;
    const signature = values.map(Number).join();
    if (distinct.has(signature) || numbers.length === 0) continue;
    const typed = cells.map((c) => (c.trim() !== '' && isNumber(c) ? /** @type {string} */ (way.read(c)) : c));
    const k = numbers.findIndex((c, i) => Number(values[i]) !== Number(readAs(c)));
    distinct.set(signature, { key: way.key, example: k < 0 ? '' : `${numbers[k].trim()} → ${values[k]}`, typed });
  }
  const ways = [...distinct.values()].filter((w) => w.key !== 'program' && w.typed.some((t, i) => t !== cells[i]));
  readings.push(...ways);
  if (!allPlain) {
    if (distinct.size === 1 && ways.length === 1) chosen = ways[0].key;
    else if (distinct.size === 0) {
      // No one way reads every number: each is read in its own, where that is clear.
      const each = cells.map((c) => (c.trim() === '' || inProgramForm(c) ? c : (readingsOf(c).length === 1 ? readingsOf(c)[0] : c)));
      readings.push({ key: 'each', example: '', typed: each });
      chosen = numbers.every((c) => readingsOf(c).length <= 1) ? 'each' : null;
    } else {
      chosen = null;
    }
  }
  const used = readings.find((r) => r.key === (reading ?? chosen));
  /** @type {CellPlan[]} */
  const plan = cells.map((cell, i) => {
    const typed = used === undefined ? cell : used.typed[i];
    const text = cell.trim() === '' ? 'empty' : !isNumber(cell) ? 'text' : null;
    const held = text === null && typed === cell && !inProgramForm(cell) ? heldLine(cell) : null;
    /** @type {CellPlan['mark']} */
    const mark = text ?? (typed !== cell ? 'converted' : held === null ? null : readingsOf(cell).length > 1 ? 'twoWays' : 'misread');
    return { cell, typed, mark, out: text === 'empty' || (text === 'text' && !keepText) };
  });
  return { readings, chosen, reading: used === undefined ? null : used.key, plan };
}

/**
 * Where the program's dialogue is, from the last line it wrote before the read that
 * waits, and the lines delivered so far each with the last line the program had written
 * before it: at the size's prompt; at the observations', with how many are still to
 * type; or elsewhere.
 * @param {string} prompt
 * @param {{ line: string, prompt: string }[]} delivered
 * @returns {{ at: 'size' } | { at: 'observations', left: number } | { at: 'other' }}
 */
export function placeOf(prompt, delivered) {
  if (prompt === sizePrompt) return { at: 'size' };
  if (prompt !== observationsPrompt) return { at: 'other' };
  let typed = 0;
  while (typed < delivered.length && delivered[delivered.length - 1 - typed].prompt === observationsPrompt) typed++;
  const size = delivered[delivered.length - 1 - typed];
  const n = size === undefined || size.prompt !== sizePrompt ? NaN : Number(readAs(size.line));
  return Number.isInteger(n) ? { at: 'observations', left: Math.max(0, n - typed) } : { at: 'other' };
}

/**
 * The observations of the last sample, as they were typed: the lines delivered at the
 * observations' prompt last (1234.570 with its zero), or none.
 * @param {{ line: string, prompt: string }[]} delivered
 */
export function sampleTyped(delivered) {
  let end = delivered.length;
  while (end > 0 && delivered[end - 1].prompt !== observationsPrompt) end--;
  let start = end;
  while (start > 0 && delivered[start - 1].prompt === observationsPrompt) start--;
  return delivered.slice(start, end).map((d) => d.line.trim());
}

// The sizes of a sample that the program takes.
export const sizes = { least: 3, most: 25 };

/** @typedef {ReturnType<typeof placeOf>} Place */

/**
 * Whether pasted lines go on with the dialogue past the prompt they are pasted at, as a
 * prepared session does: at the size's prompt, a size with at least as many values after
 * it; at the observations', a level after the values still to type.
 * @param {string[]} lines
 * @param {Place} place
 */
export function goesOn(lines, place) {
  const values = lines.filter((line) => line.trim() !== '');
  if (place.at === 'size') {
    const size = Number(readAs(values[0] ?? ''));
    return Number.isInteger(size) && size >= sizes.least && size <= sizes.most && values.length > size;
  }
  return place.at === 'observations' && values.length > place.left &&
    ['0.01', '0.05'].includes(String(Number(readAs(values[place.left]))));
}

/**
 * Whether pasted lines go past what the prompt they are pasted at takes, and are not a
 * session that goes on with the dialogue: a column of values at the size's prompt, or
 * more values than the observations still to type.
 * @param {string[]} lines
 * @param {Place} place
 */
export function goesPast(lines, place) {
  if (goesOn(lines, place)) return false;
  const values = lines.filter((line) => line.trim() !== '').length;
  return place.at === 'size' ? values > 1 : place.at === 'observations' && values > place.left;
}

/**
 * Whether a cycle is under way: its size typed, its level not yet.
 * @param {string} prompt
 * @param {{ line: string, prompt: string }[]} delivered
 */
export const inCycle = (prompt, delivered) => placeOf(prompt, delivered).at === 'observations' || prompt === levelPrompt;

// The prompts of the sample's size, of its observations and of the level, as the program
// writes them.
export const sizePrompt = 'DIGITARE LA TAGLIA DEL CAMPIONE....';
export const observationsPrompt = 'DELLE OSSERVAZIONI....';
const levelPrompt = 'TEST (0.01 OPPURE 0.05)....';
