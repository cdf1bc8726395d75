// The record of the cycles a run completes, as the program writes it with --record: one
// JSON object per cycle on a line of its own (format "testg-record/2"; the lines of
// "testg-record/1", which lack the run, the completion time, each step's removed value
// and each flagged value's step, are read too, those two filled in from the steps). The
// page keeps the bytes as they were written, for saving, and reads each completed line
// for the results panel and for the CSV.
//
// A number in the record is {"value": V, "screen": "S"}. V is read here as its text, not
// as a JavaScript number, so that the CSV gives the digits the program wrote (its
// shortest form, -0.0 included) and a reader gets what the file holds.

export const recordFormat = 'testg-record/2';
// The layouts this page reads.
export const recordFormats = ['testg-record/1', recordFormat];

/** @typedef {{ value: string, screen: string }} RecordNumber  value: the digits as written */
/** @typedef {{ position: number, value: string, screen: string }} Observation */
/** @typedef {Observation & { step: number }} FlaggedObservation  step: the step that flagged it, 1 for the first */
/** @typedef {{ M: RecordNumber, VAR: RecordNumber, EQM: RecordNumber, EQMM: RecordNumber }} Summary */
/**
 * @typedef {object} Step
 * @property {number} n
 * @property {Observation | null} removed  the value the step before flagged and removed (null at size N)
 * @property {Summary} summary
 * @property {Observation | null} candidate
 * @property {RecordNumber | null} G
 * @property {RecordNumber} critical
 * @property {boolean} flagged
 */
/**
 * @typedef {object} FirstTest  the test at size N, at both levels
 * @property {number} n
 * @property {Observation} candidate
 * @property {RecordNumber} G
 * @property {{ '0.05': RecordNumber, '0.01': RecordNumber }} critical
 * @property {{ '0.05': boolean, '0.01': boolean }} reaches
 */
/**
 * @typedef {object} Cycle
 * @property {string} format
 * @property {string} [run]  from version 2: the run's value, the same on each of its lines
 * @property {number} cycle
 * @property {string} [completed]  from version 2: when the cycle completed, UTC to the second
 * @property {number} N
 * @property {string} level
 * @property {Observation[]} sample
 * @property {Summary} summary
 * @property {FirstTest | null} first_test
 * @property {Step[]} steps
 * @property {FlaggedObservation[]} flagged
 * @property {'none' | 'purged' | 'lost'} verdict
 * @property {{ n: number, M: RecordNumber, EQMM: RecordNumber } | null} estimate
 */

/**
 * One line of the record (without its line feed), every "value" kept as the text of its
 * number. Throws on a line that is not a record of a layout this page reads.
 * @param {string} line
 * @returns {Cycle}
 */
export function parseCycle(line) {
  const quoted = line.replace(/("value"\s*:\s*)(-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)/g, '$1"$2"');
  const cycle = JSON.parse(quoted);
  if (!recordFormats.includes(cycle?.format)) throw new Error(`not a testg record of a known layout: ${line.slice(0, 60)}`);
  if (cycle.format === 'testg-record/1') fillVersion1(cycle);
  return cycle;
}

/**
 * A version 1 cycle given what version 2 says of it: a step after a flagged one removed
 * that step's candidate, and each flagged value is the candidate of the step that
 * flagged it.
 * @param {Cycle} cycle
 */
function fillVersion1(cycle) {
  cycle.steps.forEach((step, i) => {
    const before = cycle.steps[i - 1];
    step.removed = before?.flagged ? before.candidate : null;
  });
  for (const o of cycle.flagged) {
    o.step = cycle.steps.findIndex((s) => s.flagged && s.candidate?.position === o.position) + 1;
  }
}

/** The value of a record number or observation as a double. @param {{ value: string }} x */
export const valueOf = (x) => Number(x.value);

// The cycles of every run of this page, in the order written.
export class RecordStore {
  /** @type {Uint8Array[]} */
  #chunks = [];
  /** @type {{ run: number, cycle: Cycle }[]} */
  #cycles = [];
  #decoder = new TextDecoder();
  #partial = '';  // the text of a line whose end has not been written yet
  #unreadable = 0;

  /**
   * Bytes the program wrote to its record during `run` (1 for the page's first run).
   * Returns the lines they completed, without their line feeds.
   * @param {Uint8Array} bytes
   * @param {number} run
   */
  write(bytes, run) {
    this.#chunks.push(bytes.slice());
    const lines = (this.#partial + this.#decoder.decode(bytes, { stream: true })).split('\n');
    this.#partial = /** @type {string} */ (lines.pop());
    for (const line of lines) {
      try {
        this.#cycles.push({ run, cycle: parseCycle(line) });
      } catch {
        // Kept in the bytes as written; not a cycle this page can show.
        this.#unreadable++;
      }
    }
    return lines;
  }

  // Lines that are not records of this format.
  get unreadable() {
    return this.#unreadable;
  }

  // A run ended: a line it left unfinished is not a cycle of the next one.
  endRun() {
    this.#partial = '';
    this.#decoder = new TextDecoder();
  }

  get cycles() {
    return this.#cycles;
  }

  get last() {
    return this.#cycles.at(-1) ?? null;
  }

  // The record as written, byte for byte (JSON Lines).
  bytes() {
    const all = new Uint8Array(this.#chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of this.#chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  }

  // The record's rows, as the CSV and the spreadsheet file have them.
  rows() {
    return recordRows(this.#cycles);
  }

  /** @param {CsvForm} [form] */
  csv(form) {
    return recordCsv(this.#cycles, form);
  }
}

/**
 * @typedef {object} CsvForm  how the CSV separates: `italian` for a spreadsheet in
 *   Italian, which takes the semicolon between fields and the comma in numbers
 * @property {boolean} [italian]
 */

// A number as the CSV writes it: digits with a decimal point or comma, an exponent.
const csvNumber = /^-?\d+(?:[.,]\d+)?(?:[eE][+-]?\d+)?$/;

/**
 * A field as RFC 4180 quotes it: in double quotes, its own doubled, when it holds the
 * separator, a double quote, CR or LF. A text that a spreadsheet would take for a
 * formula (one that begins with =, +, -, an at sign, TAB or CR, quoted or not) is given
 * a leading apostrophe, which makes it text; a number is written as it is.
 * @param {string | number} field
 * @param {',' | ';'} [separator]
 */
export function csvField(field, separator = ',') {
  let text = String(field);
  if (/^[=+\-@\t\r]/.test(text) && !csvNumber.test(text)) text = `'${text}`;
  return /["\r\n]/.test(text) || text.includes(separator) ? `"${text.replace(/"/g, '""')}"` : text;
}

export const csvHeader = ['run', 'cycle', 'row', 'position', 'value', 'flagged_at_step', 'level', 'n', 'M', 'EQMM', 'verdict'];

/**
 * The cycles as rows, the header first: one row per observation (its position as typed,
 * its value, the step of the purge that flagged it, if one did), then one row with the
 * cycle's estimate (empty when significance was lost). Each real (the value, the level,
 * M and EQMM) is the record's digits, with a decimal point.
 * @param {{ run: number, cycle: Cycle }[]} cycles
 * @returns {(string | number)[][]}
 */
export function recordRows(cycles) {
  /** @type {(string | number)[][]} */
  const rows = [csvHeader];
  for (const { run, cycle } of cycles) {
    for (const o of cycle.sample) {
      const step = cycle.flagged.find((f) => f.position === o.position)?.step ?? '';
      rows.push([run, cycle.cycle, 'observation', o.position, o.value, step, cycle.level, '', '', '', '']);
    }
    const e = cycle.estimate;
    rows.push([run, cycle.cycle, 'estimate', '', '', '', cycle.level, e?.n ?? '', e === null ? '' : e.M.value,
      e === null ? '' : e.EQMM.value, cycle.verdict]);
  }
  return rows;
}

// The columns of recordRows that hold reals.
const realColumns = new Set(['value', 'level', 'M', 'EQMM'].map((name) => csvHeader.indexOf(name)));

/**
 * The cycles as CSV (RFC 4180: CR LF line ends, a header row), the rows of recordRows.
 * In the Italian form the same rows, with semicolons between the fields and a decimal
 * comma in each real.
 * @param {{ run: number, cycle: Cycle }[]} cycles
 * @param {CsvForm} [form]
 */
export function recordCsv(cycles, { italian = false } = {}) {
  const separator = italian ? ';' : ',';
  const field = (/** @type {string | number} */ f, /** @type {number} */ k) =>
    (italian && realColumns.has(k) && typeof f === 'string' ? f.replace('.', ',') : f);
  return recordRows(cycles).map((row, r) =>
    `${row.map((f, k) => csvField(r === 0 ? f : field(f, k), separator)).join(separator)}\r\n`).join('');
}
