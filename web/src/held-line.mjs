// Lines that the program reads otherwise than they look, which the page holds back once
// with a hint, and what the hint says of each: the value the program would read and the
// line as it was likely meant, both built from what was typed.
//
//   'sign'        a sign followed by a blank or another sign (- 10.5, --5, +-5): read as 0
//   'comma'       a number with a decimal comma, Italian style (10,02, -0,5, 1.234,56,
//                 1 234,56): the comma ends the value, and a blank or a no-break space
//                 in it ends it sooner or stops the run
//   'columns'     several numbers on one line, between blanks or TABs, as copied from
//                 spreadsheet rows (1<TAB>123.45): only the first is read
//   'apostrophe'  a value that opens with an apostrophe left open: the quoted value runs
//                 over the following lines
//   'parenthesis' a value that opens with a parenthesis left open: it runs over the
//                 following lines
// An apostrophe or a parenthesis inside a value is not held: the program stops on that
// line with its own report, and the line can be tried again.

/**
 * @typedef {object} HeldLine
 * @property {'sign' | 'comma' | 'columns' | 'apostrophe' | 'parenthesis'} kind
 * @property {string} text the line as a hint quotes it: no blanks at either end, a TAB as a blank
 * @property {string | null} reads the value the program would read, in its shortest
 *   form; null where it stops with an error on the line ('sign', 'comma', 'columns'),
 *   or where the value runs over the following lines ('apostrophe', 'parenthesis')
 * @property {string | null} meant the line as it was likely meant, where that is clear
 * @property {string[]} fields the line's numbers, for 'columns'
 */

// A number with a decimal comma: digits, or groups of three after a point, a blank or a
// no-break space (1.234,56, 1 234,56), then the comma and the decimals.
const decimalComma = /^([+-]?)(\d+|\d{1,3}(?:([. \u00a0])\d{3})(?:\3\d{3})*),(\d+)$/;
// A number as the program reads it, without a decimal comma.
const plainNumber = /^[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$/;

/**
 * The number the program reads from the start of `field`, in its shortest form, or null
 * where it reads none.
 * @param {string} field
 */
function readAs(field) {
  const first = field.split(/[ \t,]/)[0];
  if (!plainNumber.test(first)) return null;
  return String(Number(first.replace(/[dD]/, 'e')) + 0);
}

/**
 * The decimal-comma number `text` with a decimal point and no grouping (1234.56), or
 * null when `text` is not one.
 * @param {string} text
 */
function pointed(text) {
  const m = decimalComma.exec(text);
  return m === null ? null : `${m[1]}${m[2].replace(/[. \u00a0]/g, '')}.${m[4]}`;
}

/**
 * Whether `text` is one number, with a decimal point or a decimal comma.
 * @param {string} text
 */
export function isNumber(text) {
  return plainNumber.test(text) || pointed(text) !== null;
}

/**
 * The values of a line, as copied from a spreadsheet's row: between TABs where it has
 * one, else between blanks, a number with blanks between its groups of digits
 * (1 234,56) kept whole.
 * @param {string} line
 * @returns {string[]}
 */
export function fieldsOf(line) {
  if (line.includes('\t')) return line.split('\t').map((f) => f.trim());
  const text = line.trim();
  if (text === '' || isNumber(text)) return [text];
  return text.split(/\s+/);
}

/**
 * What the page holds back of a typed or pasted line, or null for a line read as it looks.
 * @param {string} line
 * @returns {HeldLine | null}
 */
export function heldLine(line) {
  const text = line.trim();
  /** @type {(kind: HeldLine['kind'], reads: string | null, meant: string | null, fields?: string[]) => HeldLine} */
  const held = (kind, reads, meant, fields = []) => ({ kind, text: text.replace(/\t/g, ' '), reads, meant, fields });
  const sign = /^([+-][\s+-]*)(\S.*)$/.exec(text);
  if (sign !== null && sign[1].length > 1) {
    // The sign nearest the digits is the one meant.
    return held('sign', '0', withDecimalPoint(`${sign[1].replace(/\s/g, '').at(-1)}${sign[2]}`));
  }
  const comma = pointed(text);
  if (comma !== null) return held('comma', text.includes('\u00a0') ? null : readAs(text), comma);
  if (text.startsWith("'") && !text.includes("'", 1)) return held('apostrophe', null, null);
  if (text.startsWith('(') && !text.includes(')')) return held('parenthesis', null, null);
  const fields = fieldsOf(line).filter((f) => f !== '');
  const numbers = fields.filter(isNumber);
  if (fields.length > 1 && (text.includes('\t') || numbers.length > 1)) return held('columns', readAs(text), null, fields);
  return null;
}

/**
 * A line that is one number with a decimal comma, with a decimal point instead and its
 * grouping gone (1.234,56 as 1234.56); any other line as it is.
 * @param {string} text
 */
export function withDecimalPoint(text) {
  const m = /^(\s*)(.*?)(\s*)$/.exec(text);
  const number = m === null ? null : pointed(m[2]);
  return m === null || number === null ? text : `${m[1]}${number}${m[3]}`;
}
