// What a paste types: its text as lines, and, where those lines are rows of several
// values (cells copied from a spreadsheet, between TABs or blanks), the one column
// chosen of them; decimal commas turned into points where asked.

import { fieldsOf, isNumber, withDecimalPoint } from './held-line.mjs';

// A paste's text as keys: its line ends as LF, its control characters other than TAB and
// the line ends gone (a pasted ^C or ^D is no key of the operator's).
/** @param {string} text */
export function cleanPaste(text) {
  return text.replace(/\r\n?/g, '\n').replace(/[\x00-\x08\x0b-\x1f\x7f-\x9f]/g, '');
}

/**
 * The columns of pasted lines, or null when each line is one value. A column is numeric
 * when at least half of its cells are numbers; the one chosen at first is the last
 * numeric column (as the values copied beside their numbers), or the last.
 * @param {string[]} lines
 * @returns {{ count: number, numeric: boolean[], chosen: number } | null}
 */
export function columnsOf(lines) {
  const rows = lines.map(fieldsOf);
  const count = Math.max(0, ...rows.map((r) => r.length));
  if (count < 2) return null;
  const numeric = Array.from({ length: count }, (_, k) => {
    const cells = rows.map((r) => r[k] ?? '').filter((c) => c !== '');
    return cells.length > 0 && cells.filter(isNumber).length * 2 >= cells.length;
  });
  const chosen = numeric.lastIndexOf(true);
  return { count, numeric, chosen: chosen < 0 ? count - 1 : chosen };
}

/**
 * The lines a paste types: each of its lines, or its cell of `column` (0 for the first);
 * with a decimal point for a decimal comma when `commas`.
 * @param {string} text
 * @param {{ column?: number | null, commas?: boolean }} [choice]
 */
export function linesToType(text, { column = null, commas = false } = {}) {
  const lines = cleanPaste(text).split('\n');
  if (lines.at(-1) === '') lines.pop();
  const picked = column === null ? lines : lines.map((line) => fieldsOf(line)[column] ?? '');
  return commas ? picked.map(withDecimalPoint) : picked;
}
