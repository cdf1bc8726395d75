// The record of the cycles a run completes, as the program writes it with --record: one
// JSON object per cycle on a line of its own (format "testg-record/3"; the lines of
// "testg-record/2", which lack the p-values, and of "testg-record/1", which also lack the
// run, the completion time, each step's removed value and each flagged value's step, are
// read too, those two filled in from the steps). The
// page keeps the bytes as they were written, for saving, and reads each completed line
// for the results panel and for the CSV.
//
// A number in the record is {"value": V, "screen": "S"}. V is read here as its text, not
// as a JavaScript number, so that the CSV gives the digits the program wrote (its
// shortest form, -0.0 included) and a reader gets what the file holds.

const recordFormat = 'testg-record/3';
// The layouts this page reads.
export const recordFormats = ['testg-record/1', 'testg-record/2', recordFormat];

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
 * @property {RecordNumber | null} [p]  from version 3: the p-value of the test, null without a candidate
 * @property {boolean | null} [p_exact]  from version 3: p is exact (else an upper bound)
 * @property {RecordNumber} critical
 * @property {boolean} flagged
 */
/**
 * @typedef {object} FirstTest  the test at size N, at both levels
 * @property {number} n
 * @property {Observation} candidate
 * @property {RecordNumber} G
 * @property {RecordNumber} [p]  from version 3
 * @property {boolean} [p_exact]  from version 3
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

// What the texts of a line look like: the run (its start, to the nanosecond, and eight
// hex digits), the completion time, a real as the record writes it, a number as the
// screen prints it.
const runText = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{9}Z-[0-9a-f]{8}$/;
const completedText = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/;
const realText = /^-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?$/;
const screenText = /^[-+ 0-9.E]{1,32}$/;

/**
 * Why a parsed line is not a cycle of the layout, or null when it is one: every key
 * this page reads there, of its type, numbers that are numbers (finite reals, whole
 * counts in range), texts of their forms, every position one of the sample's. Keys of
 * a later version that this page does not read are let be.
 * @param {Cycle} c
 * @returns {string | null}
 */
function layoutFault(c) {
  /** @type {string[]} */
  const faults = [];
  const need = (/** @type {boolean} */ ok, /** @type {string} */ what) => {
    if (!ok) faults.push(what);
    return ok;
  };
  const isObject = (/** @type {unknown} */ v) => typeof v === 'object' && v !== null && !Array.isArray(v);
  const whole = (/** @type {unknown} */ v, lo = 0, hi = Number.MAX_SAFE_INTEGER) => Number.isSafeInteger(v) && /** @type {number} */ (v) >= lo && /** @type {number} */ (v) <= hi;
  /** @param {any} x @param {string} what */
  const real = (x, what) => need(isObject(x) && typeof x.value === 'string' && realText.test(x.value) && Number.isFinite(Number(x.value)) &&
    typeof x.screen === 'string' && screenText.test(x.screen), `${what} is not a number`);
  const N = c.N;
  if (!need(whole(N, 3, 25), 'N is not 3 to 25')) return faults[0];
  /** @param {any} o @param {string} what */
  const observation = (o, what) => need(isObject(o) && whole(o.position, 1, N), `${what} has no position of the sample`) && real(o, what);
  /** @param {any} s @param {string} what */
  const summary = (s, what) => need(isObject(s), `${what} is missing`) && ['M', 'VAR', 'EQM', 'EQMM'].every((k) => real(s[k], `${what} ${k}`));
  // From version 3: the p-value of a test and whether it is exact, both null without a candidate.
  /** @param {any} s @param {string} what */
  const pValue = (s, what) => (s.candidate === null
    ? need(s.p === null && s.p_exact === null, `${what}'s p-value without a candidate`)
    : real(s.p, `${what}'s p-value`) && need(typeof s.p_exact === 'boolean', `${what}'s p_exact`));
  need(whole(c.cycle, 1), 'the cycle is not a count');
  if (c.format !== 'testg-record/1') {
    need(typeof c.run === 'string' && runText.test(c.run), 'the run is not of its form');
    need(typeof c.completed === 'string' && completedText.test(c.completed), 'the time is not of its form');
  }
  need(c.level === '0.05' || c.level === '0.01', 'the level is neither 0.05 nor 0.01');
  if (need(Array.isArray(c.sample) && c.sample.length === N, 'the sample is not N observations')) {
    c.sample.forEach((o, i) => need(observation(o, `observation ${i + 1}`) && o.position === i + 1, `observation ${i + 1} out of order`));
  }
  summary(c.summary, 'the summary');
  const t = c.first_test;
  if (t !== null && need(isObject(t), 'the first test is missing')) {
    need(whole(t.n, 3, 25), 'the first test\'s n');
    observation(t.candidate, 'the first test\'s candidate');
    real(t.G, 'the first test\'s G');
    if (c.format === recordFormat) pValue(t, 'the first test');
    for (const level of /** @type {const} */ (['0.05', '0.01'])) {
      real(t.critical?.[level], `the first test's critical value at ${level}`);
      need(typeof t.reaches?.[level] === 'boolean', `the first test's reaches at ${level}`);
    }
  }
  if (need(Array.isArray(c.steps) && c.steps.length >= 1 && c.steps.length <= N, 'the steps are not 1 to N')) {
    c.steps.forEach((s, i) => {
      const what = `step ${i + 1}`;
      if (!need(isObject(s), `${what} is missing`)) return;
      need(whole(s.n, 1, N), `${what}'s n`);
      if (s.removed !== null) observation(s.removed, `${what}'s removed value`);
      summary(s.summary, `${what}'s summary`);
      if (s.candidate !== null) observation(s.candidate, `${what}'s candidate`);
      if (s.G !== null) real(s.G, `${what}'s G`);
      if (c.format === recordFormat) pValue(s, what);
      real(s.critical, `${what}'s critical value`);
      need(typeof s.flagged === 'boolean', `${what}'s flagged`);
    });
  }
  if (need(Array.isArray(c.flagged) && c.flagged.length <= N, 'the flagged values')) {
    c.flagged.forEach((o, i) => need(observation(o, `flagged value ${i + 1}`) && whole(o.step, 1, N), `flagged value ${i + 1}'s step`));
  }
  need(c.verdict === 'none' || c.verdict === 'purged' || c.verdict === 'lost', 'the verdict is not one of none, purged, lost');
  const e = c.estimate;
  if (e !== null && need(isObject(e), 'the estimate is missing')) {
    need(whole(e.n, 1, N), 'the estimate\'s n');
    real(e.M, 'the estimate\'s M');
    real(e.EQMM, 'the estimate\'s EQMM');
  }
  return faults[0] ?? null;
}

/**
 * A line read as a cycle and checked against the layout, or why it is not one.
 * @param {string} line
 * @returns {{ cycle: Cycle, fault: null } | { cycle: null, fault: string }}
 */
export function readCycle(line) {
  try {
    const cycle = parseCycle(line);
    const fault = layoutFault(cycle);
    return fault === null ? { cycle, fault: null } : { cycle: null, fault };
  } catch (error) {
    return { cycle: null, fault: error instanceof Error ? error.message : String(error) };
  }
}

// The run of a version 1 line, which names none: `legacyRun(n)` for what a page kept as
// its run n, before the runs of later versions in their order.
export const legacyRun = (/** @type {number} */ n) => `0000-v1-${String(n).padStart(9, '0')}`;

/** @typedef {{ run: string, cycle: Cycle, line: string, kept: boolean }} Entry  a cycle read, by its run and number */

/**
 * The cycles of this page's runs and of those kept in the browser, one per run and cycle
 * number, in the order of their runs (as they started) and numbers: each run numbered
 * by its place in that order, 1 for the first, so that every tab of the site numbers
 * alike. A line that is not a cycle of the layout is set aside and counted, never listed.
 */
export class RecordStore {
  /** @type {Map<string, Entry>} */
  #entries = new Map();
  /** @type {Entry[] | null} the entries in order, while nothing changes */
  #ordered = null;
  #decoder = new TextDecoder();
  #partial = '';  // the text of a line whose end has not been written yet
  /** @type {Entry | null} the last cycle this page's runs wrote */
  #written = null;
  #setAside = 0;

  /**
   * Adds one line (without its line feed), checked against the layout; `run` for a line
   * that names none (version 1) or must name that one (a kept item's). Returns its entry,
   * or null when it was set aside.
   * @param {string} line
   * @param {string | null} [run]
   */
  add(line, run = null) {
    const { cycle } = readCycle(line);
    const named = cycle?.run ?? run ?? legacyRun(0);
    if (cycle === null || (run !== null && named !== run)) {
      this.#setAside++;
      return null;
    }
    /** @type {Entry} */
    const entry = { run: named, cycle, line, kept: false };
    this.#entries.set(entryKey(named, cycle.cycle), entry);
    this.#ordered = null;
    return entry;
  }

  /**
   * Drops the cycle `cycle` of `run`; true when there was one.
   * @param {string} run @param {number} cycle
   */
  remove(run, cycle) {
    const key = entryKey(run, cycle);
    const entry = this.#entries.get(key);
    if (entry === undefined) return false;
    this.#entries.delete(key);
    if (this.#written === entry) this.#written = null;
    this.#ordered = null;
    return true;
  }

  /**
   * Bytes the program wrote to its record in a run of this page. Returns the entries of
   * the lines they completed (a line set aside has none).
   * @param {Uint8Array} bytes
   * @returns {Entry[]}
   */
  write(bytes) {
    const lines = (this.#partial + this.#decoder.decode(bytes, { stream: true })).split('\n');
    this.#partial = /** @type {string} */ (lines.pop());
    /** @type {Entry[]} */
    const entries = [];
    for (const line of lines) {
      const entry = this.add(line);
      if (entry !== null) entries.push((this.#written = entry));
    }
    return entries;
  }

  // Lines set aside: not cycles of a layout this page reads.
  get setAside() {
    return this.#setAside;
  }

  // A run ended: a line it left unfinished is dropped, not glued to the next run's first.
  // True when there was one.
  endRun() {
    const dropped = this.#partial !== '';
    this.#partial = '';
    this.#decoder = new TextDecoder();
    return dropped;
  }

  /** The entries in order. @returns {Entry[]} */
  get entries() {
    if (this.#ordered === null) {
      this.#ordered = [...this.#entries.values()].sort((a, b) => (a.run < b.run ? -1 : a.run > b.run ? 1 : a.cycle.cycle - b.cycle.cycle));
    }
    return this.#ordered;
  }

  // The cycles in order, each with its run's number.
  get cycles() {
    /** @type {{ run: number, cycle: Cycle }[]} */
    const cycles = [];
    let last = '';
    for (const entry of this.entries) {
      const run = entry.run === last ? /** @type {{ run: number }} */ (cycles.at(-1)).run : (cycles.at(-1)?.run ?? 0) + 1;
      last = entry.run;
      cycles.push({ run, cycle: entry.cycle });
    }
    return cycles;
  }

  // The last cycle this page's runs wrote, or else the last in order; its run's number.
  get last() {
    const entries = this.entries;
    const entry = this.#written ?? entries.at(-1);
    if (entry === undefined) return null;
    return /** @type {{ run: number, cycle: Cycle }} */ (this.cycles[entries.indexOf(entry)]);
  }

  // The record, every line in order (JSON Lines: each as the program wrote it).
  bytes() {
    return new TextEncoder().encode(this.entries.map((e) => `${e.line}\n`).join(''));
  }

  // The record's rows, as the CSV and the spreadsheet file have them.
  rows() {
    return recordRows(this.cycles);
  }

  /** @param {CsvForm} [form] */
  csv(form) {
    return recordCsv(this.cycles, form);
  }
}

/** @param {string} run @param {number} cycle */
const entryKey = (run, cycle) => `${run} ${cycle}`;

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

export const csvHeader = ['run', 'cycle', 'row', 'position', 'value', 'flagged_at_step', 'level', 'n', 'M', 'EQMM', 'verdict',
  'step', 'G', 'G_crit', 'p', 'p_exact'];

/**
 * The cycles as rows, the header first: one row per observation (its position as typed,
 * its value, the step of the purge that flagged it, if one did), then one row with the
 * cycle's estimate (empty when significance was lost), then one row per tested step (its
 * candidate's position and value, n, G, G_crit, the p-value and whether it is exact or
 * an upper bound; p empty from a record before version 3). Each real is the record's
 * digits, with a decimal point.
 * @param {{ run: number, cycle: Cycle }[]} cycles
 * @returns {(string | number)[][]}
 */
export function recordRows(cycles) {
  /** @type {(string | number)[][]} */
  const rows = [csvHeader];
  for (const { run, cycle } of cycles) {
    for (const o of cycle.sample) {
      const step = cycle.flagged.find((f) => f.position === o.position)?.step ?? '';
      rows.push([run, cycle.cycle, 'observation', o.position, o.value, step, cycle.level, '', '', '', '', '', '', '', '', '']);
    }
    const e = cycle.estimate;
    rows.push([run, cycle.cycle, 'estimate', '', '', '', cycle.level, e?.n ?? '', e === null ? '' : e.M.value,
      e === null ? '' : e.EQMM.value, cycle.verdict, '', '', '', '', '']);
    cycle.steps.forEach((s, i) => {
      if (s.candidate === null || s.G === null) return;
      const exact = s.p_exact === true ? 'exact' : s.p_exact === false ? 'upper bound' : '';
      rows.push([run, cycle.cycle, 'test', s.candidate.position, s.candidate.value, '', cycle.level, s.n, '', '', '',
        i + 1, s.G.value, s.critical.value, s.p?.value ?? '', exact]);
    });
  }
  return rows;
}

// The columns of recordRows that hold reals.
const realColumns = new Set(['value', 'level', 'M', 'EQMM', 'G', 'G_crit', 'p'].map((name) => csvHeader.indexOf(name)));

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
