// The results panel beside the terminal: the last completed cycle drawn from the record
// the program writes (record.mjs), never from the screen: its strip plot (strip-plot.mjs),
// its verdict and estimate, a table of the steps with the numbers as the screen prints
// them (in bands of steps as the panel's width holds; whole when printed); and the record
// of every cycle saved as JSON Lines or as CSV. The record's lines are kept in the
// browser's storage (kept-record.mjs) as each cycle completes, and a page opened later
// starts with them; every open tab of the site follows the others' cycles and a Clear.
// The panel says how many are kept and since when, what it set aside, and clears them
// when asked. Printed, the panel is the cycle's report.

import { RecordStore } from './record.mjs';
import { drawCycle } from './strip-plot.mjs';
import { saveFile, timeStamp } from './save.mjs';
import { html } from './dom.mjs';
import { KeptRecord } from './kept-record.mjs';
import { spreadsheet } from './spreadsheet.mjs';

const xlsxType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/** @typedef {import('./kept-record.mjs').KeptChange} KeptChange */

// Where the program keeps its record in the page: a file in the one preopened directory.
export const recordDirectory = '/record';
export const recordArguments = ['--record', `${recordDirectory}/testg.jsonl`];

/** @typedef {import('./words.mjs').PanelWords} Words */

// Below a millionth a p-value is shown as "< 1e-6": no reading tells such values apart.
const pFloor = 1e-6;

/**
 * A p-value as the panel shows it: three significant digits (in exponent form below
 * 0.001), "< 1e-6" below a millionth, marked as an upper bound where it is one; `none`
 * for a step without a test, or from a record older than the p-values.
 * @param {import('./record.mjs').RecordNumber | null | undefined} p
 * @param {boolean | null | undefined} exact
 * @param {Words} w
 */
export function pText(p, exact, w) {
  if (p === null || p === undefined) return w.none;
  const v = Number(p.value);
  const digits = v < pFloor ? `< ${pFloor.toExponential(0)}` : v < 1e-3 ? v.toExponential(2) : v.toPrecision(3);
  return exact === false ? `${w.bound}${digits}` : digits;
}

/**
 * The table of the steps `from` to `to` (0-based, `to` not included), one column per
 * step, numbers as the screen prints them: the screen's fields are long, and a test has
 * few steps.
 * @param {import('./record.mjs').Cycle} cycle
 * @param {Words} w
 */
function stepTable(cycle, w, from = 0, to = cycle.steps.length) {
  const table = html('table', { class: 'steps' });
  const [stepWord, ...quantities] = w.columns;
  const steps = cycle.steps.slice(from, to);
  const head = html('tr');
  head.append(html('th', { scope: 'col' }, stepWord));
  steps.forEach((step, i) => head.append(html('th', { scope: 'col', class: step.flagged ? 'flagged' : '' }, String(from + i + 1))));
  const thead = html('thead');
  thead.append(head);
  const body = html('tbody');
  /** @type {((step: import('./record.mjs').Step) => string)[]} */
  const cells = [
    (s) => String(s.n),
    (s) => s.summary.M.screen,
    (s) => s.summary.EQM.screen,
    (s) => (s.candidate === null ? w.none : `#${s.candidate.position} ${s.candidate.screen}`),
    (s) => (s.G === null ? w.none : s.G.screen),
    (s) => s.critical.screen,
    (s) => pText(s.p, s.p_exact, w),
    (s) => (s.flagged ? w.yes : w.no),
  ];
  quantities.forEach((name, q) => {
    const tr = html('tr');
    tr.append(html('th', { scope: 'row' }, name));
    for (const step of steps) tr.append(html('td', step.flagged ? { class: 'flagged' } : {}, cells[q](step)));
    body.append(tr);
  });
  table.append(thead, body);
  return table;
}

/**
 * The steps split into bands of consecutive steps, each as wide as `room` holds: the
 * label column and then the steps' columns, of the widths given. A band has at least one
 * step, however narrow the room.
 * @param {number} label the width of the label column
 * @param {number[]} columns the width of each step's column
 * @param {number} room
 * @returns {[number, number][]} each band's first step and the step after its last
 */
export function stepBands(label, columns, room) {
  /** @type {[number, number][]} */
  const bands = [];
  let from = 0;
  let used = label;
  columns.forEach((width, i) => {
    if (i > from && used + width > room) {
      bands.push([from, i]);
      from = i;
      used = label;
    }
    used += width;
  });
  if (columns.length > 0) bands.push([from, columns.length]);
  return bands;
}

/**
 * Fills `box` with the table of the cycle's steps, in as many bands one below the other
 * as its width needs: a column is as wide as its longest number (only a step wider than
 * the box wraps its numbers), so the table is measured whole at those widths and cut
 * between steps.
 * @param {HTMLElement} box
 * @param {import('./record.mjs').Cycle} cycle
 * @param {Words} w
 */
function fitSteps(box, cycle, w) {
  const whole = /** @type {HTMLTableElement} */ (stepTable(cycle, w));
  whole.style.width = 'max-content';
  box.replaceChildren(whole);
  const room = box.clientWidth;
  const [label, ...columns] = [...whole.rows[0].cells].map((c) => c.getBoundingClientRect().width);
  whole.style.width = '';
  // An empty room is a panel not laid out (hidden): the whole table, cut when it shows.
  if (room === 0) return;
  const bands = stepBands(label, columns, room);
  if (bands.length > 1) box.replaceChildren(...bands.map(([from, to]) => stepTable(cycle, w, from, to)));
}

export class ResultsPanel {
  #words;
  #store = new RecordStore();
  #kept;
  // A run of this page ended with a line of its record unfinished, which was dropped.
  #unfinished = false;
  // Lines the program wrote that are not cycles of a layout this page reads.
  #asideWritten = 0;
  // A view brought up to date once for a burst of other tabs' changes (a Clear there
  // drops every line one by one).
  #refreshing = false;
  #view;
  /** @type {HTMLButtonElement[]} the record's saves, which wait for its first cycle */
  #saves;
  #keptText;
  #clear;
  #shown;
  /** @type {WeakMap<import('./record.mjs').Cycle, string[]>} the observations of a cycle of this page, as typed */
  #typed = new WeakMap();
  // The table of the last cycle's steps, cut again into bands when its box's width changes.
  /** @type {HTMLElement | null} */
  #tableBox = null;
  /** @type {import('./record.mjs').Cycle | null} */
  #tableCycle = null;
  #tableWidth = -1;
  #tableResized = new ResizeObserver(() => this.#fitTable());
  // Printed, the table is whole: the report's stylesheet wraps its numbers to the page.
  #printing = false;

  /**
   * @param {HTMLElement} section the panel's place in the page
   * @param {Words} words the panel's words, in the page's language
   * @param {() => void} [shown] called once a new cycle is on the panel
   * @param {KeptRecord} [kept] the record's lines in the browser's storage
   */
  constructor(section, words, shown = () => {}, kept = new KeptRecord()) {
    this.#shown = shown;
    this.#words = words;
    this.#kept = kept;
    const w = this.#words;
    section.setAttribute('aria-live', 'polite');
    section.replaceChildren();
    section.append(html('h2', {}, w.heading));
    this.#view = html('div', { class: 'view' });
    this.#view.append(html('p', { class: 'empty' }, w.empty));
    const name = (/** @type {string} */ end) => `testg-record-${timeStamp(new Date())}${end}`;
    /** @type {[string, string, string, () => void][]} */
    const saves = [
      ['save-record-xlsx', w.saveXlsx, `${w.saveTitle}: ${w.saveXlsxTitle}`,
        () => saveFile(spreadsheet(this.#store.rows()), xlsxType, name('.xlsx'))],
      ['save-record-jsonl', w.saveJson, `${w.saveTitle}: ${w.saveJsonTitle}`,
        () => saveFile(/** @type {Uint8Array<ArrayBuffer>} */ (this.#store.bytes()), 'application/jsonl', name('.jsonl'))],
      ['save-record-csv', w.saveCsv, `${w.saveTitle}: ${w.saveCsvTitle}`,
        () => saveFile(this.#store.csv(), 'text/csv', name('.csv'))],
      ['save-record-csv-it', w.saveCsvItalian, `${w.saveTitle}: ${w.saveCsvItalianTitle}`,
        () => saveFile(this.#store.csv({ italian: true }), 'text/csv', name('-it.csv'))],
    ];
    this.#saves = saves.map(([id, label, title, save]) => {
      const button = /** @type {HTMLButtonElement} */ (html('button', { type: 'button', id, title }, label));
      button.disabled = true;
      button.addEventListener('click', save);
      return button;
    });
    const row = html('div', { class: 'save' });
    row.append(...this.#saves);
    const keeping = html('div', { class: 'kept' });
    this.#keptText = html('p', { id: 'kept-cycles', role: 'status' });
    this.#clear = /** @type {HTMLButtonElement} */ (html('button', { type: 'button', id: 'clear-record', title: w.clearTitle }, w.clear));
    this.#clear.addEventListener('click', () => this.#clearKept());
    keeping.append(this.#keptText, this.#clear);
    section.append(this.#view, row, keeping);
    window.addEventListener('beforeprint', () => {
      this.#printing = true;
      this.#fitTable();
    });
    window.addEventListener('afterprint', () => {
      this.#printing = false;
      this.#fitTable();
    });
    this.#readKept();
    this.#show();
    this.#showKept();
    kept.watch((change) => this.#keptElsewhere(change));
  }

  // The store of the kept lines, each checked against the layout as it is read.
  #readKept() {
    this.#store = new RecordStore();
    for (const { run, line } of this.#kept.lines) {
      const entry = this.#store.add(line, run);
      if (entry !== null) entry.kept = true;
    }
  }

  /**
   * Another tab of the site kept a line, dropped one (its Clear) or cleared the storage:
   * this panel shows what is kept.
   * @param {KeptChange} change
   */
  #keptElsewhere(change) {
    if (change.kind === 'kept') {
      const entry = this.#store.add(change.item.line, change.item.run);
      if (entry !== null) entry.kept = true;
    } else if (change.kind === 'dropped') {
      this.#store.remove(change.run, change.cycle);
    } else if (change.kind === 'reset') {
      this.#readKept();
    }
    if (this.#refreshing) return;
    this.#refreshing = true;
    setTimeout(() => {
      this.#refreshing = false;
      if (this.#store.last === null) this.#empty();
      else this.#show();
      this.#showKept();
    });
  }

  // No cycle to show.
  #empty() {
    this.#tableResized.disconnect();
    this.#tableBox = null;
    this.#view.replaceChildren(html('p', { class: 'empty' }, this.#words.empty));
    for (const button of this.#saves) button.disabled = true;
  }

  // How many cycles are kept here (each of them read).
  get #keptCount() {
    return this.#store.entries.filter((e) => e.kept).length;
  }

  // The kept cycles: how many, since when; or why none can be kept; and what was set
  // aside or dropped.
  #showKept() {
    const w = this.#words;
    const kept = this.#kept;
    const count = this.#keptCount;
    const since = kept.since?.toLocaleString(w.locale, { dateStyle: 'short', timeStyle: 'short' });
    // The kept items that were not read as cycles, and the program's lines set aside.
    const setAside = kept.count - count + kept.unnamed + this.#asideWritten;
    this.#keptText.textContent = [
      kept.problem !== null ? w[kept.problem] : count > 0 && since !== undefined ? w.kept(count, since) : w.keptNone,
      ...(setAside > 0 ? [w.setAside(setAside)] : []),
      ...(this.#unfinished ? [w.unfinished] : []),
    ].join(' ');
    this.#keptText.classList.toggle('problem', kept.problem !== null || setAside > 0 || this.#unfinished);
    this.#clear.disabled = this.#store.entries.length === 0 && kept.count === 0 && setAside === 0;
  }

  // Every cycle dropped, kept and shown, once the operator confirms.
  #clearKept() {
    const count = Math.max(this.#keptCount, this.#store.entries.length);
    if (!window.confirm(this.#words.clearConfirm(count))) return;
    this.#kept.clear();
    this.#store = new RecordStore();
    this.#unfinished = false;
    this.#asideWritten = 0;
    this.#empty();
    this.#showKept();
  }

  #fitTable() {
    const box = this.#tableBox;
    if (box === null || this.#tableCycle === null) return;
    if (this.#printing) {
      box.replaceChildren(stepTable(this.#tableCycle, this.#words));
      this.#tableWidth = -1;
      return;
    }
    if (!box.isConnected || box.clientWidth === this.#tableWidth) return;
    fitSteps(box, this.#tableCycle, this.#words);
    this.#tableWidth = box.clientWidth;
  }

  get store() {
    return this.#store;
  }

  /**
   * What the program is started with so that it keeps its record here: its arguments
   * after its name, and the directory the host preopens for the record's file. Each line
   * names its run (the program's own value for it), which numbers it.
   * @param {() => string[]} [typed] the observations of the cycle just recorded, as typed
   */
  recording(typed = () => []) {
    return {
      args: recordArguments,
      directory: {
        name: recordDirectory,
        write: (/** @type {string} */ _file, /** @type {Uint8Array} */ bytes) => this.written(bytes, typed),
      },
    };
  }

  /**
   * Bytes the program wrote to its record.
   * @param {Uint8Array} bytes
   * @param {() => string[]} [typed] the observations of the cycle recorded, as typed
   */
  written(bytes, typed = () => []) {
    const before = this.#store.setAside;
    const entries = this.#store.write(bytes);
    this.#asideWritten += this.#store.setAside - before;
    for (const entry of entries) entry.kept = this.#kept.keep(entry.run, entry.cycle.cycle, entry.line);
    if (entries.length > 0) {
      const cycle = /** @type {{ cycle: import('./record.mjs').Cycle }} */ (this.#store.last).cycle;
      const texts = typed();
      // The typed texts, where they are the values the program read (one a line).
      if (texts.length === cycle.sample.length && texts.every((t, i) => Number(t) === Number(cycle.sample[i].value))) {
        this.#typed.set(cycle, texts);
      }
      this.#show();
      this.#shown();
    }
    this.#showKept();
  }

  // A run ended (a fault in the module included): a line it left unfinished is dropped,
  // and the panel says so.
  runEnded() {
    if (this.#store.endRun()) {
      this.#unfinished = true;
      this.#showKept();
    }
  }

  #show() {
    const last = this.#store.last;
    if (last === null) return;
    const { run, cycle } = last;
    const w = this.#words;
    const e = cycle.estimate;
    const estimate = html('p', { class: 'estimate' });
    estimate.append(html('span', {}, `${w.verdict[cycle.verdict]} `));
    if (e !== null) {
      estimate.append(html('span', { class: 'number' }, e.M.screen), ' ', html('span', { class: 'number' }, `+/- ${e.EQMM.screen}`),
        ' ', html('span', { class: 'number' }, `(n = ${e.n})`));
    }
    const first = html('p', { class: 'first-test' });
    const t = cycle.first_test;
    if (t === null) {
      first.textContent = w.noSpread;
    } else {
      first.append(`${w.firstTest} `, html('span', { class: 'number' }, `#${t.candidate.position} G = ${t.G.screen}`));
      if (t.p !== undefined) {
        // "p = 0.229", "p ≤ 0.316", "p < 1e-6", never broken between p and its value.
        const shown = pText(t.p, t.p_exact, w);
        first.append(', ', html('span', { class: 'number' }, `p\u00a0${/^[<≤]/.test(shown) ? shown.replace(' ', '\u00a0') : `=\u00a0${shown}`}`));
      }
      for (const level of /** @type {const} */ (['0.05', '0.01'])) {
        first.append('; ', html('span', { class: 'number' }, w.reaches(level, t.critical[level].screen, t.reaches[level])));
      }
    }
    const tableBox = html('div', { class: 'table-box' });
    // The printed report's head: what, when, and the sample in the order typed.
    const report = html('div', { class: 'report' });
    report.append(html('h1', {}, w.report));
    if (typeof cycle.completed === 'string') {
      report.append(html('p', {}, w.completed(new Date(cycle.completed).toLocaleString(w.locale, { dateStyle: 'long', timeStyle: 'medium' }))));
    }
    // The texts typed are known for the cycles of this page; of a kept cycle, the values read.
    const typed = this.#typed.get(cycle);
    const sample = html('p', { class: 'sample' }, `${typed === undefined ? w.typedRead : w.typed} `);
    cycle.sample.forEach((o, i) => sample.append(i > 0 ? '; ' : '', html('span', { class: 'number' }, `#${o.position} ${typed?.[i] ?? o.value}`)));
    report.append(sample);
    const { figure, legend } = drawCycle(cycle, w);
    this.#view.replaceChildren(
      report,
      html('p', { class: 'cycle' }, w.cycle(cycle, run)),
      figure,
      html('p', { class: 'legend' }, legend),
      estimate,
      first,
      tableBox,
      html('p', { class: 'legend' }, w.pNote),
    );
    this.#tableBox = tableBox;
    this.#tableCycle = cycle;
    this.#tableWidth = -1;
    this.#tableResized.disconnect();
    this.#tableResized.observe(tableBox);
    this.#fitTable();
    for (const button of this.#saves) button.disabled = false;
  }
}
