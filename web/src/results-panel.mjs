// The results panel beside the terminal: the last completed cycle drawn from the record
// the program writes (record.mjs), never from the screen, and the record of every cycle
// of this page saved as JSON Lines or as CSV.
//
// The drawing is a strip plot on one number line, in SVG made here: the observations as
// typed, the flagged ones in red with their position; then one row per step of the test
// at the chosen level with the sample it tested, its mean M, the band M ± E.Q.M. and the
// critical limits M ± G_crit·E.Q.M.; then the corrected estimate M ± E.Q.M.M. Under it
// a table of the steps, its numbers as the screen prints them.

import { RecordStore, valueOf } from './record.mjs';

// Where the program keeps its record in the page: a file in the one preopened directory.
export const recordDirectory = '/record';
export const recordArguments = ['--record', `${recordDirectory}/testg.jsonl`];

const words = {
  en: {
    heading: 'Results of the last cycle',
    empty: 'Once a cycle is complete, its sample and its test are drawn here.',
    cycle: (c, run) => `Run ${run}, cycle ${c.cycle}: N = ${c.N}, level ${c.level}`,
    observations: 'observations',
    step: (i, n) => `step ${i} (n = ${n})`,
    estimate: 'estimate',
    legend: 'dots: observations; blue: mean M and the band M ± E.Q.M.; amber: critical limits M ± G_crit·E.Q.M.; red: flagged, with the position as typed; green: the estimate M ± E.Q.M.M.',
    columns: ['step', 'n', 'M', 'E.Q.M.', 'candidate', 'G', 'G_crit', 'flagged'],
    yes: 'yes',
    no: 'no',
    none: '—',
    verdict: {
      none: 'Nothing flagged. Estimate of the whole sample:',
      purged: 'Corrected estimate, from the purged sample:',
      lost: 'The purged sample would lose significance: no estimate.',
    },
    figure: (c) => `Strip plot of the ${c.N} observations of cycle ${c.cycle}`,
    firstTest: 'Whole sample, both levels:',
    reaches: (level, critical, reached) => `G_crit ${level} = ${critical} ${reached ? '(reached)' : '(not reached)'}`,
    noSpread: 'Whole sample without spread (E.Q.M. = 0): nothing to test.',
    saveJson: 'Save record (JSON Lines)',
    saveCsv: 'Save record (CSV)',
    saveTitle: 'every cycle completed in this page',
  },
  it: {
    heading: "Risultati dell'ultimo ciclo",
    empty: 'Quando un ciclo è completo, qui si vedono il suo campione e il suo test.',
    cycle: (c, run) => `Esecuzione ${run}, ciclo ${c.cycle}: N = ${c.N}, livello ${c.level}`,
    observations: 'osservazioni',
    step: (i, n) => `passo ${i} (n = ${n})`,
    estimate: 'stima',
    legend: 'punti: osservazioni; blu: media M e fascia M ± E.Q.M.; ambra: limiti critici M ± G_crit·E.Q.M.; rosso: errori grossolani, con la posizione di battitura; verde: la stima M ± E.Q.M.M.',
    columns: ['passo', 'n', 'M', 'E.Q.M.', 'candidato', 'G', 'G_crit', 'errore'],
    yes: 'sì',
    no: 'no',
    none: '—',
    verdict: {
      none: 'Nessun errore grossolano. Stima del campione intero:',
      purged: 'Stima corretta, dal campione epurato:',
      lost: 'Il campione epurato perderebbe significatività: nessuna stima.',
    },
    figure: (c) => `Grafico a punti delle ${c.N} osservazioni del ciclo ${c.cycle}`,
    firstTest: 'Campione intero, ai due livelli:',
    reaches: (level, critical, reached) => `G_crit ${level} = ${critical} ${reached ? '(raggiunto)' : '(non raggiunto)'}`,
    noSpread: 'Campione intero senza dispersione (E.Q.M. = 0): nulla da testare.',
    saveJson: 'Salva i risultati (JSON Lines)',
    saveCsv: 'Salva i risultati (CSV)',
    saveTitle: 'tutti i cicli completati in questa pagina',
  },
};

/** @typedef {typeof words.en} Words */

/**
 * The panel's words for a browser language ("it-IT", "en-GB", ...): Italian for Italian.
 * @param {string | undefined} language
 * @returns {Words}
 */
export function panelWords(language) {
  return /^it\b/i.test(language ?? '') ? words.it : words.en;
}

const svgNs = 'http://www.w3.org/2000/svg';

/**
 * @param {string} name
 * @param {Record<string, string | number>} [attributes]
 * @param {string} [text]
 */
function svg(name, attributes = {}, text) {
  const element = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

/**
 * @param {string} name
 * @param {Record<string, string>} [attributes]
 * @param {string} [text]
 */
function html(name, attributes = {}, text) {
  const element = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

/**
 * Tick marks for [lo, hi]: about five at 1, 2 or 5 times a power of ten, each with a
 * label of as many decimals as the spacing needs.
 * @param {number} lo
 * @param {number} hi
 * @returns {{ at: number, label: string }[]}
 */
export function ticks(lo, hi) {
  const raw = (hi - lo) / 5;
  if (!(raw > 0) || !Number.isFinite(raw)) return [];
  const power = Math.floor(Math.log10(raw));
  const base = 10 ** power;
  const step = [1, 2, 5, 10].map((m) => m * base).find((s) => s >= raw) ?? 10 * base;
  const decimals = Math.max(0, -Math.floor(Math.log10(step)));
  const list = [];
  // A tick at the range's end counts though k·step lands a rounding above it.
  for (let k = Math.ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k++) {
    const at = k * step;
    const label = Math.abs(at) >= 1e6 || (decimals > 6 && at !== 0) ? at.toExponential(Math.min(15, Math.max(0, decimals + Math.floor(Math.log10(Math.abs(at)))))) : at.toFixed(decimals);
    list.push({ at, label: label.replace(/^-(0\.?0*)$/, '$1') });
  }
  return list;
}

/**
 * The geometry of a cycle's drawing, apart from the drawing itself: what lies where on
 * the number line. Each step row holds the sample it tested, its mean, band and limits.
 * @param {import('./record.mjs').Cycle} cycle
 */
export function cycleGeometry(cycle) {
  const flaggedAt = new Map();
  cycle.steps.forEach((step, i) => {
    if (step.flagged && step.candidate !== null) flaggedAt.set(step.candidate.position, i + 1);
  });
  const removedBefore = (/** @type {number} */ i) => new Set(cycle.steps.slice(0, i)
    .filter((s) => s.flagged && s.candidate !== null).map((s) => /** @type {import('./record.mjs').Observation} */ (s.candidate).position));
  const steps = cycle.steps.map((step, i) => {
    const M = valueOf(step.summary.M);
    const E = valueOf(step.summary.EQM);
    const G = valueOf(step.critical);
    const removed = removedBefore(i);
    return {
      step, M, band: [M - E, M + E], limits: [M - G * E, M + G * E],
      sample: cycle.sample.filter((o) => !removed.has(o.position)),
    };
  });
  const estimate = cycle.estimate === null ? null : {
    M: valueOf(cycle.estimate.M),
    interval: [valueOf(cycle.estimate.M) - valueOf(cycle.estimate.EQMM), valueOf(cycle.estimate.M) + valueOf(cycle.estimate.EQMM)],
  };
  const all = [
    ...cycle.sample.map(valueOf),
    ...steps.flatMap((s) => [...s.limits, ...s.band]),
    ...(estimate === null ? [] : estimate.interval),
  ].filter(Number.isFinite);
  let lo = Math.min(...all);
  let hi = Math.max(...all);
  if (!(hi > lo)) {
    const pad = lo === 0 ? 1 : Math.abs(lo) * 1e-3;
    lo -= pad;
    hi += pad;
  }
  const margin = (hi - lo) * 0.04;
  return { flaggedAt, steps, estimate, lo: lo - margin, hi: hi + margin };
}

const layout = { width: 420, left: 92, right: 12, top: 22, row: 30, axis: 30 };

/**
 * The SVG of a cycle.
 * @param {import('./record.mjs').Cycle} cycle
 * @param {Words} w
 */
export function drawCycle(cycle, w) {
  const g = cycleGeometry(cycle);
  const { width, left, right, top, row, axis } = layout;
  const rows = 1 + g.steps.length + (g.estimate === null ? 0 : 1);
  const height = top + rows * row + axis;
  const plotRight = width - right;
  const x = (/** @type {number} */ v) => left + ((v - g.lo) / (g.hi - g.lo)) * (plotRight - left);
  const rowY = (/** @type {number} */ i) => top + i * row + row / 2;
  const root = svg('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': w.figure(cycle), class: 'strip' });
  root.append(svg('title', {}, w.figure(cycle)));

  // The axis and its grid.
  const axisY = top + rows * row + 4;
  root.append(svg('line', { x1: left, x2: plotRight, y1: axisY, y2: axisY, class: 'axis' }));
  for (const t of ticks(g.lo, g.hi)) {
    const tx = x(t.at);
    root.append(svg('line', { x1: tx, x2: tx, y1: top, y2: axisY + 4, class: 'grid' }));
    root.append(svg('text', { x: tx, y: axisY + 17, class: 'tick' }, t.label));
  }

  // Dots for the observations at a row; a dot that would cover one already drawn goes
  // above it, so that every observation shows.
  /** @param {import('./record.mjs').Observation[]} sample @param {number} y @param {boolean} labels */
  const dots = (sample, y, labels) => {
    /** @type {[number, number][]} */
    const placed = [];
    for (const o of sample) {
      const v = valueOf(o);
      const cx = x(v);
      let level = 0;
      while (placed.some(([px, pl]) => pl === level && Math.abs(px - cx) < 7)) level++;
      placed.push([cx, level]);
      const flagged = g.flaggedAt.has(o.position);
      const cy = y - level * 6;
      const dot = svg('circle', {
        cx, cy, r: 3.5, class: flagged ? 'dot flagged' : 'dot',
        'data-position': o.position, 'data-value': o.value,
      });
      dot.append(svg('title', {}, `#${o.position}: ${o.screen}`));
      root.append(dot);
      if (flagged && labels) root.append(svg('text', { x: cx, y: cy - 8, class: 'flag-label' }, `#${o.position}`));
    }
  };

  root.append(svg('text', { x: left - 8, y: rowY(0) + 4, class: 'row-label' }, w.observations));
  dots(cycle.sample, rowY(0), true);

  g.steps.forEach((s, i) => {
    const y = rowY(i + 1);
    const group = svg('g', { class: s.step.flagged ? 'step flagged-step' : 'step', 'data-step': i + 1 });
    group.append(svg('text', { x: left - 8, y: y + 4, class: 'row-label' }, w.step(i + 1, s.step.n)));
    group.append(svg('rect', { x: x(s.band[0]), width: Math.max(0.5, x(s.band[1]) - x(s.band[0])), y: y - 7, height: 14, class: 'band' }));
    group.append(svg('line', { x1: x(s.limits[0]), x2: x(s.limits[1]), y1: y, y2: y, class: 'limit' }));
    for (const l of s.limits) group.append(svg('line', { x1: x(l), x2: x(l), y1: y - 9, y2: y + 9, class: 'limit' }));
    group.append(svg('line', { x1: x(s.M), x2: x(s.M), y1: y - 10, y2: y + 10, class: 'mean' }));
    root.append(group);
    dots(s.sample, y, false);
  });

  if (g.estimate !== null) {
    const y = rowY(rows - 1);
    const [a, b] = g.estimate.interval;
    root.append(svg('text', { x: left - 8, y: y + 4, class: 'row-label' }, w.estimate));
    root.append(svg('line', { x1: x(a), x2: x(b), y1: y, y2: y, class: 'estimate' }));
    for (const l of [a, b]) root.append(svg('line', { x1: x(l), x2: x(l), y1: y - 6, y2: y + 6, class: 'estimate' }));
    root.append(svg('circle', { cx: x(g.estimate.M), cy: y, r: 3.5, class: 'estimate-mean' }));
  }
  return root;
}

/**
 * The table of the steps, one column per step, numbers as the screen prints them: the
 * screen's fields are long, and a test has few steps.
 * @param {import('./record.mjs').Cycle} cycle
 * @param {Words} w
 */
export function stepTable(cycle, w) {
  const table = html('table', { class: 'steps' });
  const [stepWord, ...quantities] = w.columns;
  const head = html('tr');
  head.append(html('th', { scope: 'col' }, stepWord));
  cycle.steps.forEach((step, i) => head.append(html('th', { scope: 'col', class: step.flagged ? 'flagged' : '' }, String(i + 1))));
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
    (s) => (s.flagged ? w.yes : w.no),
  ];
  quantities.forEach((name, q) => {
    const tr = html('tr');
    tr.append(html('th', { scope: 'row' }, name));
    for (const step of cycle.steps) tr.append(html('td', step.flagged ? { class: 'flagged' } : {}, cells[q](step)));
    body.append(tr);
  });
  table.append(thead, body);
  return table;
}

const style = `
#results { box-sizing: border-box; padding: 0.5em 0.8em; min-width: 0; max-width: 34em; width: 100%; }
#results h2 { font-size: 1em; margin: 0.2em 0 0.5em; }
#results p { margin: 0.4em 0; }
#results svg.strip { width: 100%; height: auto; display: block; font-family: system-ui, sans-serif; }
#results .axis { stroke: #8a949e; }
#results .grid { stroke: #2a3038; }
#results .tick { fill: #aab4be; font-size: 10px; text-anchor: middle; }
#results .row-label { fill: #aab4be; font-size: 10px; text-anchor: end; }
#results .dot { fill: #d8dee4; }
#results .dot.flagged { fill: #ff6b6b; }
#results .flag-label { fill: #ff8080; font-size: 11px; font-weight: bold; text-anchor: middle; }
#results .band { fill: #7fb8c8; fill-opacity: 0.25; }
#results .mean { stroke: #7fb8c8; stroke-width: 2; }
#results .limit { stroke: #e0b050; stroke-width: 1.5; }
#results .estimate { stroke: #8fd18f; stroke-width: 2; }
#results .estimate-mean { fill: #8fd18f; }
#results .legend, #results .first-test { color: #aab4be; font-size: 0.85em; }
#results .number { font-family: monospace; white-space: nowrap; }
#results .table-box { overflow-x: auto; }
#results table.steps { border-collapse: collapse; font-size: 0.8em; font-family: monospace; }
#results th, #results td { border-bottom: 1px solid #2a3038; padding: 0.2em 0.4em; text-align: right; white-space: nowrap; }
#results th { font-family: system-ui, sans-serif; color: #aab4be; font-weight: normal; }
#results th[scope="row"], #results thead th:first-child { text-align: left; }
@media (max-width: 30em) { #results table.steps { font-size: 0.7em; } }
#results .flagged { color: #ff8080; }
#results .save { display: flex; flex-wrap: wrap; gap: 0.5em; margin-top: 0.6em; }
#results button { font: inherit; background: #1e252c; color: inherit; border: 1px solid #56606c;
                  border-radius: 4px; padding: 0.25em 0.7em; cursor: pointer; white-space: nowrap; }
#results button:disabled { color: #8a939c; border-color: #3a424c; cursor: default; }
`;

/**
 * @param {BlobPart} contents
 * @param {string} type
 * @param {string} name
 */
function download(contents, type, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([contents], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

/** @param {Date} d testg-record-2026-03-14-093005: the local date and time */
function stamp(d) {
  const two = (/** @type {number} */ n) => String(n).padStart(2, '0');
  return `testg-record-${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}-` +
    `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

export class ResultsPanel {
  #section;
  #words;
  #store = new RecordStore();
  #view;
  #saveJson;
  #saveCsv;
  #shown;

  /**
   * @param {HTMLElement} section the panel's place in the page
   * @param {string | undefined} language the browser's language
   * @param {() => void} [shown] called once a new cycle is on the panel
   */
  constructor(section, language, shown = () => {}) {
    this.#section = section;
    this.#shown = shown;
    this.#words = panelWords(language);
    const w = this.#words;
    const sheet = document.createElement('style');
    sheet.textContent = style;
    document.head.append(sheet);
    section.setAttribute('aria-live', 'polite');
    section.replaceChildren();
    section.append(html('h2', {}, w.heading));
    this.#view = html('div', { class: 'view' });
    this.#view.append(html('p', { class: 'empty' }, w.empty));
    const save = html('div', { class: 'save' });
    this.#saveJson = /** @type {HTMLButtonElement} */ (html('button', { type: 'button', id: 'save-record-jsonl', title: w.saveTitle }, w.saveJson));
    this.#saveCsv = /** @type {HTMLButtonElement} */ (html('button', { type: 'button', id: 'save-record-csv', title: w.saveTitle }, w.saveCsv));
    this.#saveJson.disabled = true;
    this.#saveCsv.disabled = true;
    this.#saveJson.addEventListener('click', () => download(/** @type {Uint8Array<ArrayBuffer>} */ (this.#store.bytes()), 'application/jsonl', `${stamp(new Date())}.jsonl`));
    this.#saveCsv.addEventListener('click', () => download(this.#store.csv(), 'text/csv', `${stamp(new Date())}.csv`));
    save.append(this.#saveJson, this.#saveCsv);
    section.append(this.#view, save);
  }

  get store() {
    return this.#store;
  }

  /**
   * What the program is started with so that it keeps its record here: its arguments
   * after its name, and the directory the host preopens for the record's file.
   * @param {number} run the page's run, 1 for the first
   */
  recording(run) {
    return {
      args: recordArguments,
      directory: {
        name: recordDirectory,
        write: (/** @type {string} */ _file, /** @type {Uint8Array} */ bytes) => this.written(bytes, run),
      },
    };
  }

  /**
   * Bytes the program wrote to its record in `run`.
   * @param {Uint8Array} bytes
   * @param {number} run
   */
  written(bytes, run) {
    const before = this.#store.cycles.length;
    this.#store.write(bytes, run);
    if (this.#store.cycles.length !== before) {
      this.#show();
      this.#shown();
    }
  }

  // A run ended.
  runEnded() {
    this.#store.endRun();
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
      for (const level of /** @type {const} */ (['0.05', '0.01'])) {
        first.append('; ', html('span', { class: 'number' }, w.reaches(level, t.critical[level].screen, t.reaches[level])));
      }
    }
    const tableBox = html('div', { class: 'table-box' });
    tableBox.append(stepTable(cycle, w));
    this.#view.replaceChildren(
      html('p', { class: 'cycle' }, w.cycle(cycle, run)),
      drawCycle(cycle, w),
      html('p', { class: 'legend' }, w.legend),
      estimate,
      first,
      tableBox,
    );
    this.#saveJson.disabled = false;
    this.#saveCsv.disabled = false;
  }
}
