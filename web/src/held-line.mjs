// Lines that the program reads otherwise than they look, which the page holds back once
// with a hint, and what the hint says of each: the value the program would read and the
// line as it was likely meant, both built from what was typed.
//
//   'number'      a number written as a country writes it (1,234.567, 1.234,56, 10,02,
//                 1 234,56, 1'234.5, 12,34,567.8, −5): the program reads another value,
//                 or stops on the line; where two ways of writing read it differently
//                 (1,234: 1234 or 1.234) the hint offers both
//   'sign'        a sign followed by a blank or another sign (- 10.5, --5, +-5): read as 0
//   'columns'     several numbers on one line, between blanks or TABs, as copied from
//                 spreadsheet rows (1<TAB>123.45): only the first is read
//   'apostrophe'  a value that opens with an apostrophe left open: the quoted value runs
//                 over the following lines
//   'parenthesis' a value that opens with a parenthesis left open: it runs over the
//                 following lines
// A line in the program's own form (a sign, digits, at most one decimal point, an
// exponent: 1234.567, 1.234, -0.5, 1.5E3) is read as written and never held. An
// apostrophe or a parenthesis inside a value is not held either: the program stops on
// that line with its own report, and the line can be tried again.
//
// How a line ends decides whether it may be held at all: an Enter typed as a key may
// be, a line end that a paste (or the page itself) types never is (lineEnd, heldAt).

/**
 * @typedef {object} HeldLine
 * @property {'number' | 'sign' | 'columns' | 'apostrophe' | 'parenthesis'} kind
 * @property {string} text the line as a hint quotes it: no blanks at either end, a TAB as a blank
 * @property {string | null} reads the value the program would read, in its shortest
 *   form; null where it stops with an error on the line ('number', 'columns'), or
 *   where the value runs over the following lines ('apostrophe', 'parenthesis')
 * @property {string | null} meant the line as it was likely meant, where that is clear
 * @property {string[]} readings for 'number', the values a person may take the line
 *   for, in the program's form: one, or two where the ways of writing disagree
 * @property {string} twoWays for two readings, the character that one way reads as a
 *   separator of thousands and the other as the decimal separator
 * @property {string[]} fields the line's numbers, for 'columns'
 */

/**
 * A way of writing numbers: the character between groups of digits ('' for none), the
 * decimal separator, and whether the groups are Indian (three digits, then two: 12,34,567).
 * @typedef {{ group: string, decimal: string, indian: boolean }} Convention
 */

// The locales whose ways of writing numbers a line is read under, from the browser's
// own data: between them the ways of Europe, the Americas, India and East Asia.
const locales = ['en-US', 'en-IN', 'it-IT', 'de-DE', 'de-CH', 'fr-FR', 'fr-CH', 'es-ES', 'pt-BR', 'pt-PT',
  'nl-NL', 'pl-PL', 'ru-RU', 'sv-SE', 'fi-FI', 'cs-CZ', 'ja-JP', 'zh-CN', 'he-IL', 'en-ZA', 'hu-HU', 'tr-TR'];

// Characters that a person types for those the locale data has: a blank for a no-break
// or narrow no-break space, a plain apostrophe and a right single quote for each other.
/** @type {Record<string, string[]>} */
const typedAs = { '\u00a0': [' '], '\u202f': [' '], "'": ['\u2019'], '\u2019': ["'"] };

/** @returns {Convention[]} */
function localeConventions() {
  /** @type {Map<string, Convention>} */
  const found = new Map();
  const add = (/** @type {Convention} */ c) => found.set(`${c.group}|${c.decimal}|${c.indian}`, c);
  for (const locale of locales) {
    let parts;
    try {
      parts = new Intl.NumberFormat(`${locale}-u-nu-latn`).formatToParts(-1234567.5);
    } catch {
      continue;
    }
    const group = parts.find((p) => p.type === 'group')?.value ?? '';
    const decimal = parts.find((p) => p.type === 'decimal')?.value ?? '.';
    const integers = parts.filter((p) => p.type === 'integer').map((p) => p.value.length);
    const indian = integers.length > 2 && integers.at(-2) === 2;
    for (const g of [group, ...(typedAs[group] ?? [])]) add({ group: g, decimal, indian });
  }
  // The two ways that every reader knows, whatever the browser's data.
  add({ group: ',', decimal: '.', indian: false });
  add({ group: '.', decimal: ',', indian: false });
  return [...found.values()].filter((c) => c.group !== c.decimal);
}

const escaped = (/** @type {string} */ s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The ways of writing numbers that a line is read under. */
export const conventions = localeConventions().map((convention) => {
  const g = escaped(convention.group);
  const grouped = convention.group === '' ? '\\d+'
    : convention.indian ? `\\d+|\\d{1,2}(?:${g}\\d{2})*${g}\\d{3}` : `\\d+|\\d{1,3}(?:${g}\\d{3})+`;
  const pattern = new RegExp(`^([+\\-\u2212]?)(${grouped})(?:${escaped(convention.decimal)}(\\d+))?$`);
  return { ...convention, pattern };
});

// Marks of writing direction that some locales put before a sign; a reader does not see them.
const directionMarks = /[\u200e\u200f\u061c]/g;

/**
 * The value `text` is under `convention`, in the program's form with the digits as
 * written (1.234,500 as 1234.500), or null when it is not a number written that way.
 * @param {string} text
 * @param {(typeof conventions)[number]} convention
 */
export function readUnder(text, convention) {
  const m = convention.pattern.exec(text.trim().replace(directionMarks, ''));
  if (m === null) return null;
  const sign = m[1] === '' ? '' : m[1] === '+' ? '+' : '-';
  const digits = convention.group === '' ? m[2] : m[2].split(convention.group).join('');
  return m[3] === undefined ? `${sign}${digits}` : `${sign}${digits}.${m[3]}`;
}

// A number as the program reads it: its own form.
const plainNumber = /^[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$/;

/**
 * Whether `text` is a number in the program's own form, read as written.
 * @param {string} text
 */
export const inProgramForm = (text) => plainNumber.test(text.trim());

/**
 * The number the program reads from the start of `field`, in its shortest form, or null
 * where it reads none (it stops on the line with an error).
 * @param {string} field
 */
export function readAs(field) {
  const first = field.trim().split(/[ \t,]/)[0];
  if (!plainNumber.test(first)) return null;
  return String(Number(first.replace(/[dD]/, 'e')) + 0);
}

/**
 * The values a person may take `text` for, each once (1,234: 1234 and 1.234), in the
 * program's form; a line in the program's own form is its own value alone; none for a
 * line that is no number.
 * @param {string} text
 * @returns {string[]}
 */
export function readingsOf(text) {
  if (inProgramForm(text)) return [text.trim()];
  /** @type {string[]} */
  const values = [];
  for (const convention of conventions) {
    const value = readUnder(text, convention);
    if (value !== null && !values.some((v) => Number(v) === Number(value))) values.push(value);
  }
  return values;
}

/**
 * Whether `text` is one number, in the program's form or as some country writes it.
 * @param {string} text
 */
export const isNumber = (text) => readingsOf(text).length > 0;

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
  return text.split(/ +/);
}

/**
 * What the page holds back of a typed or pasted line, or null for a line read as it looks.
 * @param {string} line
 * @returns {HeldLine | null}
 */
export function heldLine(line) {
  const text = line.trim();
  /** @type {(kind: HeldLine['kind'], reads: string | null, meant: string | null, more?: Partial<HeldLine>) => HeldLine} */
  const held = (kind, reads, meant, more = {}) =>
    ({ kind, text: text.replace(/\t/g, ' '), reads, meant, readings: [], twoWays: '', fields: [], ...more });
  const sign = /^([+-][\s+-]*)(\S.*)$/.exec(text);
  if (sign !== null && sign[1].length > 1) {
    // The sign nearest the digits is the one meant.
    return held('sign', '0', asMeant(`${sign[1].replace(/\s/g, '').at(-1)}${sign[2]}`));
  }
  if (inProgramForm(text)) return null;
  const readings = readingsOf(text);
  const reads = readAs(text);
  if (readings.some((value) => reads === null || Number(value) !== Number(reads))) {
    const twoWays = readings.length > 1 ? [',', '.'].find((c) => text.includes(c)) ?? '' : '';
    return held('number', reads, readings.length === 1 ? readings[0] : null, { readings, twoWays });
  }
  if (readings.length > 0) return null;
  if (text.startsWith("'") && !text.includes("'", 1)) return held('apostrophe', null, null);
  if (text.startsWith('(') && !text.includes(')')) return held('parenthesis', null, null);
  const fields = fieldsOf(line).filter((f) => f !== '');
  const numbers = fields.filter(isNumber);
  if (fields.length > 1 && (text.includes('\t') || numbers.length > 1)) return held('columns', reads, null, { fields });
  return null;
}

/**
 * A line that is one number as a person would read it in one way only, in the program's
 * form (1.234,56 as 1234.56), its blanks at either end kept; any other line as it is.
 * @param {string} text
 */
export function asMeant(text) {
  const m = /^(\s*)(.*?)(\s*)$/.exec(text);
  if (m === null || inProgramForm(m[2])) return text;
  const readings = readingsOf(m[2]);
  return readings.length === 1 ? `${m[1]}${readings[0]}${m[3]}` : text;
}

// The line ends the page's console knows: Enter typed as a key, and the line end of a
// line that a paste, the paste panel or a try again types.
export const lineEnd = { typed: '\r', pasted: '\n' };

/**
 * The hold of a line as `end` ends it, or null where it goes to the program: only a
 * typed Enter holds, once for a text (Enter again on `heldBefore`, the text held last,
 * sends it as typed).
 * @param {string} text
 * @param {string} end the key that ended the line
 * @param {string | null} heldBefore
 * @returns {HeldLine | null}
 */
export function heldAt(text, end, heldBefore) {
  return end === lineEnd.typed && text !== heldBefore ? heldLine(text) : null;
}

/**
 * Lines as the keys that type them, each with a line end that is never held.
 * @param {string[]} lines
 */
export const typedKeys = (lines) => lines.map((line) => `${line}${lineEnd.pasted}`).join('');
