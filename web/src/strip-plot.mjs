// The strip plot of a cycle, in SVG made here: on one number line the observations as
// typed, the flagged ones in red with their position; then one row per step of the test
// at the chosen level with the sample it tested, its mean M, the band M ± E.Q.M. and the
// critical limits M ± G_crit·E.Q.M.; then the corrected estimate M ± E.Q.M.M.
// cycleGeometry says what lies where, apart from the drawing, for the tests; stackDots
// where the dots of a row go.

import { valueOf } from './record.mjs';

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

// The most ticks an axis has: the loop that makes them is bounded by it, whatever the range.
export const mostTicks = 12;

/**
 * Tick marks for [lo, hi]: about five at 1, 2 or 5 times a power of ten, each with a
 * label of as many digits as the spacing needs. None where the range is empty, or too
 * narrow for its magnitude to be cut into ticks a double can tell apart.
 * @param {number} lo
 * @param {number} hi
 * @returns {{ at: number, label: string }[]}
 */
export function ticks(lo, hi) {
  // In halves where the width of a range near the largest doubles overflows.
  const raw = Number.isFinite(hi - lo) ? (hi - lo) / 5 : (hi / 2 - lo / 2) / 2.5;
  if (!(raw > 0) || !Number.isFinite(raw)) return [];
  const power = Math.floor(Math.log10(raw));
  const base = 10 ** power;
  const step = [1, 2, 5, 10].map((m) => m * base).find((s) => s >= raw && Number.isFinite(s));
  if (step === undefined || !(step > 0)) return [];
  // A tick at the range's end counts though k·step lands a rounding above it.
  const first = Math.ceil(lo / step - 1e-9);
  const last = Math.floor(hi / step + 1e-9);
  if (!Number.isSafeInteger(first) || !Number.isSafeInteger(last) || last - first >= mostTicks) return [];
  const decimals = Math.max(0, -Math.floor(Math.log10(step)));
  const list = [];
  for (let k = first; k <= last; k++) {
    const at = k * step;
    let label;
    if (at === 0) label = decimals > 6 ? '0' : (0).toFixed(decimals);
    else if (Math.abs(at) >= 1e6 || decimals > 6) {
      const digits = Math.floor(Math.log10(Math.abs(at))) - Math.floor(Math.log10(step));
      label = at.toExponential(Math.min(15, Math.max(0, digits)));
    } else label = at.toFixed(decimals);
    list.push({ at, label: label.replace(/^-(0\.?0*)$/, '$1') });
  }
  return list;
}

/**
 * The geometry of a cycle's drawing, apart from the drawing itself: what lies where on
 * the number line. Each step row holds the sample it tested (the one before it, less
 * the value it says was removed), its mean, band and limits.
 * @param {import('./record.mjs').Cycle} cycle
 */
export function cycleGeometry(cycle) {
  /** @type {Map<number, number>} each flagged observation's position, and its step */
  const flaggedAt = new Map(cycle.flagged.map((o) => [o.position, o.step]));
  let tested = cycle.sample;
  const steps = cycle.steps.map((step) => {
    const M = valueOf(step.summary.M);
    const E = valueOf(step.summary.EQM);
    const G = valueOf(step.critical);
    const removed = step.removed;
    if (removed !== null) tested = tested.filter((o) => o.position !== removed.position);
    return { step, M, band: [M - E, M + E], limits: [M - G * E, M + G * E], sample: tested };
  });
  const estimate = cycle.estimate === null ? null : {
    M: valueOf(cycle.estimate.M),
    interval: [valueOf(cycle.estimate.M) - valueOf(cycle.estimate.EQMM), valueOf(cycle.estimate.M) + valueOf(cycle.estimate.EQMM)],
  };
  /** @type {number[]} */
  const all = [
    ...cycle.sample.map(valueOf),
    ...steps.flatMap((s) => [...s.limits, ...s.band]),
    ...(estimate === null ? [] : estimate.interval),
  ].filter(Number.isFinite);
  // A loop, not Math.min(...all): a line of any length is drawn.
  let lo = all.reduce((a, b) => Math.min(a, b), Infinity);
  let hi = all.reduce((a, b) => Math.max(a, b), -Infinity);
  if (all.length === 0) [lo, hi] = [0, 0];
  // Past the largest doubles the width overflows (Infinity): a spread, not a flat one.
  const span = hi - lo;
  // A spread below a millionth of a millionth of the values' size cannot be cut into
  // ticks or told apart on the axis (three equal readings of 0.1 spread by 1e-17): it is
  // drawn as none, and `flat` says so.
  const flat = span > 0 && span < Math.max(Math.abs(lo), Math.abs(hi)) * 1e-12;
  if (!(span > 0) || flat) {
    const middle = lo + span / 2;
    const pad = middle === 0 ? 1 : Math.abs(middle) * 1e-3;
    lo = Math.max(-Number.MAX_VALUE, middle - pad);
    hi = Math.min(Number.MAX_VALUE, middle + pad);
  }
  const margin = Number.isFinite(hi - lo) ? (hi - lo) * 0.04 : (hi / 2 - lo / 2) * 0.08;
  return {
    flaggedAt, steps, estimate, flat,
    lo: Math.max(-Number.MAX_VALUE, lo - margin), hi: Math.min(Number.MAX_VALUE, hi + margin),
  };
}

/**
 * Where `v` lies between `lo` and `hi`, 0 to 1: beyond them (a limit that overflowed) at
 * the nearer end. In halves where the range's width overflows.
 * @param {number} v @param {number} lo @param {number} hi
 */
export function along(v, lo, hi) {
  const at = Number.isFinite(hi - lo) ? (v - lo) / (hi - lo) : (v / 2 - lo / 2) / (hi / 2 - lo / 2);
  return Number.isNaN(at) ? 0.5 : Math.min(1, Math.max(0, at));
}

const layout = { width: 420, left: 92, right: 12, top: 22, row: 30, axis: 30 };
const dot = { radius: 3.5, step: 6 };

/**
 * The SVG of a cycle, and its legend: what each mark means, of the marks it draws.
 * @param {import('./record.mjs').Cycle} cycle
 * @param {import('./words.mjs').PanelWords} w
 * @returns {{ figure: SVGSVGElement, legend: string }}
 */
export function drawCycle(cycle, w) {
  const g = cycleGeometry(cycle);
  const { width, left, right, top, row, axis } = layout;
  const rows = 1 + g.steps.length + (g.estimate === null ? 0 : 1);
  const height = top + rows * row + axis;
  const plotRight = width - right;
  const x = (/** @type {number} */ v) => left + along(v, g.lo, g.hi) * (plotRight - left);
  const rowY = (/** @type {number} */ i) => top + i * row + row / 2;
  const root = /** @type {SVGSVGElement} */ (svg('svg', { viewBox: `0 0 ${width} ${height}`, role: 'img', 'aria-label': w.figure(cycle), class: 'strip' }));
  root.append(svg('title', {}, w.figure(cycle)));

  // Each row on a band of its own, every other one shaded, so that a stack is seen to
  // belong to its row.
  for (let i = 0; i < rows; i++) {
    root.append(svg('rect', { x: 0, width, y: top + i * row, height: row, class: i % 2 === 0 ? 'row-band' : 'row-band odd', 'data-row': i }));
  }

  // The axis and its grid.
  const axisY = top + rows * row + 4;
  root.append(svg('line', { x1: left, x2: plotRight, y1: axisY, y2: axisY, class: 'axis' }));
  for (const t of ticks(g.lo, g.hi)) {
    const tx = x(t.at);
    root.append(svg('line', { x1: tx, x2: tx, y1: top, y2: axisY + 4, class: 'grid' }));
    root.append(svg('text', { x: tx, y: axisY + 17, class: 'tick' }, t.label));
  }

  let stacked = false;
  // The observations of row `i` as dots, stacked inside the row where they would cover
  // each other; a stack too tall for full steps says how many it holds.
  /** @param {import('./record.mjs').Observation[]} sample @param {number} i @param {boolean} labels */
  const dots = (sample, i, labels) => {
    const y = rowY(i);
    const xs = sample.map((o) => x(valueOf(o)));
    const { offsets, stacks } = stackDots(xs, { ...dot, halfHeight: row / 2 - 1 });
    sample.forEach((o, k) => {
      const flagged = g.flaggedAt.has(o.position);
      const cy = y + offsets[k];
      const circle = svg('circle', {
        cx: xs[k], cy, r: dot.radius, class: flagged ? 'dot flagged' : 'dot',
        'data-position': o.position, 'data-value': o.value, 'data-row': i,
      });
      circle.append(svg('title', {}, `#${o.position}: ${o.screen}`));
      root.append(circle);
      if (flagged && labels) root.append(svg('text', { x: xs[k], y: cy - 8, class: 'flag-label' }, `#${o.position}`));
    });
    for (const s of stacks.filter((t) => t.compressed)) {
      stacked = true;
      // Beside the stack, on the side with room for the count.
      const after = s.x + dot.radius + 3 + 18 <= width;
      root.append(svg('text', {
        x: after ? s.x + dot.radius + 3 : s.x - dot.radius - 3, y: y + 3.5,
        class: after ? 'stack-count' : 'stack-count before', 'data-row': i,
      }, `×${s.count}`));
    }
  };

  root.append(svg('text', { x: left - 8, y: rowY(0) + 4, class: 'row-label' }, w.observations));
  dots(cycle.sample, 0, true);

  g.steps.forEach((s, i) => {
    const y = rowY(i + 1);
    const group = svg('g', { class: s.step.flagged ? 'step flagged-step' : 'step', 'data-step': i + 1 });
    group.append(svg('text', { x: left - 8, y: y + 4, class: 'row-label' }, w.step(i + 1, s.step.n)));
    group.append(svg('rect', { x: x(s.band[0]), width: Math.max(0.5, x(s.band[1]) - x(s.band[0])), y: y - 7, height: 14, class: 'band' }));
    group.append(svg('line', { x1: x(s.limits[0]), x2: x(s.limits[1]), y1: y, y2: y, class: 'limit' }));
    for (const l of s.limits) group.append(svg('line', { x1: x(l), x2: x(l), y1: y - 9, y2: y + 9, class: 'limit' }));
    group.append(svg('line', { x1: x(s.M), x2: x(s.M), y1: y - 10, y2: y + 10, class: 'mean' }));
    root.append(group);
    dots(s.sample, i + 1, false);
  });

  if (g.estimate !== null) {
    const y = rowY(rows - 1);
    const [a, b] = g.estimate.interval;
    root.append(svg('text', { x: left - 8, y: y + 4, class: 'row-label' }, w.estimate));
    root.append(svg('line', { x1: x(a), x2: x(b), y1: y, y2: y, class: 'estimate' }));
    for (const l of [a, b]) root.append(svg('line', { x1: x(l), x2: x(l), y1: y - 6, y2: y + 6, class: 'estimate' }));
    root.append(svg('circle', { cx: x(g.estimate.M), cy: y, r: dot.radius, class: 'estimate-mean' }));
  }

  const legend = [
    w.legend.dots,
    ...(g.steps.length > 0 ? [w.legend.mean, w.legend.limits] : []),
    ...(g.flaggedAt.size > 0 ? [w.legend.flagged] : []),
    ...(g.estimate !== null ? [w.legend.estimate] : []),
    ...(stacked ? [w.legend.stack] : []),
    ...(g.flat ? [w.legend.flat] : []),
  ].join('; ');
  return { figure: root, legend };
}

// Where the dots of one row go. Dots closer on the number line than a dot's width would
// hide each other: they form a stack, drawn from the row's centre line up and down in
// turn, a step apart, the step made smaller where the stack would otherwise leave its
// row. So every observation shows, inside the row it belongs to.

/**
 * @typedef {{ x: number, count: number, step: number, compressed: boolean, members: number[] }} Stack
 *   a run of dots each closer than `2 * radius` to the next: their mean x, how many, the
 *   step between levels, whether the step had to shrink to keep them in the row, and
 *   their indices in `xs`
 */

/**
 * The vertical offset of each dot from its row's centre line (negative is up, as in SVG).
 * Inside a stack each dot takes the lowest level where no dot already there is closer
 * than a dot's width; levels go 0, up 1, down 1, up 2, down 2, ... No dot's edge lies
 * further than `halfHeight` from the centre line.
 * @param {number[]} xs the dots' x
 * @param {{ radius: number, step: number, halfHeight: number }} size
 * @returns {{ offsets: number[], stacks: Stack[] }}
 */
export function stackDots(xs, { radius, step, halfHeight }) {
  const width = 2 * radius;
  const order = xs.map((_, i) => i).sort((a, b) => xs[a] - xs[b] || a - b);
  /** @type {number[][]} */
  const runs = [];
  for (const i of order) {
    const run = runs.at(-1);
    if (run !== undefined && xs[i] - xs[/** @type {number} */ (run.at(-1))] < width) run.push(i);
    else runs.push([i]);
  }
  const offsets = new Array(xs.length).fill(0);
  const room = Math.max(0, halfHeight - radius);
  const stacks = runs.map((members) => {
    /** @type {number[][]} the x of the dots at each level */
    const levels = [];
    const levelOf = members.map((i) => {
      let level = 0;
      while (levels[level]?.some((x) => Math.abs(x - xs[i]) < width)) level++;
      (levels[level] ??= []).push(xs[i]);
      return level;
    });
    // Level 2k - 1 is k steps up, level 2k k steps down.
    const steps = (/** @type {number} */ level) => (level % 2 === 1 ? -(level + 1) / 2 : level / 2);
    const furthest = Math.ceil((levels.length - 1) / 2);
    const fitted = furthest === 0 ? step : Math.min(step, room / furthest);
    members.forEach((i, k) => { offsets[i] = steps(levelOf[k]) * fitted; });
    const x = members.reduce((sum, i) => sum + xs[i], 0) / members.length;
    return { x, count: members.length, step: fitted, compressed: fitted < step, members };
  });
  return { offsets, stacks };
}
