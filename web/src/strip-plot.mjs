// The strip plot of a cycle, in SVG made here: on one number line the observations as
// typed, the flagged ones in red with their position; then one row per step of the test
// at the chosen level with the sample it tested, its mean M, the band M ± E.Q.M. and the
// critical limits M ± G_crit·E.Q.M.; then the corrected estimate M ± E.Q.M.M.
// cycleGeometry says what lies where, apart from the drawing, for the tests.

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
 * @param {import('./words.mjs').PanelWords} w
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
