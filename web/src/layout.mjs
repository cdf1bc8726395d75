// The terminal's size on the page: 80 columns in view, the font following the width
// from 15 px down to 7 px (below that the terminal scrolls sideways, keeping the cursor
// in view), and the rows filling what the visual viewport (the on-screen keyboard's room
// left out) has below the header, so that the line being typed is never under the
// keyboard. Where 80 columns would need a font under 11 px (a phone upright), the
// terminal has 60 instead, a third larger text: no line the program writes is longer
// than 59 characters, and a longer typed line wraps as at a terminal of that width. The
// columns change only where a run starts, as a terminal's width is the program's for
// the whole run; the font and the rows follow the page at any time.
//
// proposeLayout says what the terminal should be from what was measured, and nothing
// else; fitTerminal measures the page, applies a proposal, and measures again until the
// font it proposes is the font it has. firstLayout proposes the terminal's first size
// from a glyph measured as xterm.js measures it (a span of them, in whole pixels),
// before there is a terminal to measure: the page creates it at that size, where a later
// change of font would cost the first prompt a measure and a drawing of every row again.

export const largestFont = 15;
export const smallestFont = 7;
// At the least, a prompt of two lines and the line typed: where an on-screen keyboard leaves
// less room than that, the terminal goes under it.
export const fewestRows = 3;
export const terminalColumns = 80;
export const narrowColumns = 60;
// Under this size at 80 columns, the terminal takes the narrow columns.
export const narrowBelow = 11;
// The room right of the columns for the terminal's scroll bar (xterm.js's, 14 px; the
// page's style sheet pads the terminal by as much), so that it covers no column.
export const scrollBarWidth = 14;
// Font sizes go in quarters of a pixel.
const fontStep = 0.25;

/**
 * @typedef {object} Measures
 * @property {number} width the width the terminal's columns may take
 * @property {number} fontSize the terminal's font size now
 * @property {number} screenWidth the terminal's columns, across, and its rows, down, at that size
 * @property {number} screenHeight
 * @property {number} [cols] the terminal's columns now (80 unless said)
 * @property {boolean} [columnsFree] whether the columns may change now (a run starts)
 * @property {number} rows the terminal's rows now
 * @property {number} visibleHeight the visual viewport's height
 * @property {number} top where the terminal's box starts, from the top of the page
 * @property {number} padding the box's padding above and below, together
 * @property {number} [tooWideAt] the smallest font size found too wide while fitting
 * @property {number} [fitsAt] the largest font size found to fit while fitting
 */
/**
 * @typedef {object} Layout
 * @property {number} fontSize
 * @property {number} cols
 * @property {number} rows
 * @property {number | null} minHeight the box's height: whole rows leave up to a row's
 *   height free at the bottom, which the box takes so that a panel placed below the
 *   terminal starts just out of sight, not as a sliver; null when nothing was measured
 */

/**
 * The terminal's font, columns, rows and box height for the page as measured. The width
 * is nearly proportional to the font size (glyphs are whole device pixels wide): the
 * proposal is the quarter pixel size that would fill the width, kept between the sizes
 * already found to fit and found too wide, and smaller than the present one when that
 * one is too wide.
 * @param {Measures} m
 * @returns {Layout}
 */
export function proposeLayout(m) {
  const tooWideAt = m.tooWideAt ?? Infinity;
  const fitsAt = m.fitsAt ?? -Infinity;
  const clamp = (/** @type {number} */ size) => Math.max(smallestFont, Math.min(largestFont, size));
  const now = m.cols ?? terminalColumns;
  const filling = (/** @type {number} */ cols) => Math.floor((m.fontSize * m.width / (m.screenWidth * cols / now)) / fontStep) * fontStep;
  let cols = now;
  if (m.columnsFree) cols = filling(terminalColumns) < narrowBelow ? narrowColumns : terminalColumns;
  // The bounds found while fitting hold for the columns they were found at.
  const [tooWide, fits] = cols === now ? [tooWideAt, fitsAt] : [Infinity, -Infinity];
  const wide = m.screenWidth * cols / now;
  const guess = filling(cols) > 0 && Number.isFinite(filling(cols)) ? filling(cols) : m.fontSize;
  let fontSize;
  if (wide > m.width) {
    fontSize = clamp(Math.max(fits, Math.min(guess, m.fontSize - fontStep)));
  } else {
    fontSize = clamp(guess >= tooWide ? Math.max(m.fontSize, tooWide - fontStep) : Math.max(guess, m.fontSize, fits));
  }
  const rowHeight = (m.screenHeight / m.rows) * (fontSize / m.fontSize);
  if (!(rowHeight > 0)) return { fontSize, cols, rows: m.rows, minHeight: null };
  const room = m.visibleHeight - m.top - m.padding;
  return {
    fontSize,
    cols,
    rows: Math.max(fewestRows, Math.floor(room / rowHeight)),
    minHeight: Math.max(0, m.visibleHeight - m.top),
  };
}

/**
 * @typedef {{ tooWideAt: number, fitsAt: number }} Found the sizes found too wide and
 *   found to fit while fitting, at the columns fitted
 */

/**
 * The terminal's first layout, before it exists: fitted as fitTerminal fits it, over a
 * glyph of each size measured in a span (its advance and its line's height); with the
 * sizes found on the way, for the first fitTerminal to start from.
 * @param {(fontSize: number) => { width: number, height: number }} glyph
 * @param {{ width: number, visibleHeight: number, top: number, padding: number }} page
 *   the width the columns and the scroll bar may take, and where the terminal's box starts
 * @returns {{ layout: Layout, found: Found }}
 */
export function firstLayout(glyph, page) {
  const found = { tooWideAt: Infinity, fitsAt: -Infinity };
  const rows = 24;
  /** @param {number} fontSize @param {number} cols @returns {Measures} */
  const measures = (fontSize, cols) => {
    const { width, height } = glyph(fontSize);
    return {
      ...page, ...found, width: page.width - scrollBarWidth, fontSize, cols, rows,
      screenWidth: cols * width, screenHeight: rows * height,
    };
  };
  let m = measures(largestFont, terminalColumns);
  let layout = proposeLayout({ ...m, columnsFree: true });
  for (let step = 0; step < 40 && (layout.fontSize !== m.fontSize || layout.cols !== m.cols); step++) {
    if (layout.cols === m.cols) {
      if (m.screenWidth > m.width) found.tooWideAt = Math.min(found.tooWideAt, m.fontSize);
      else found.fitsAt = Math.max(found.fitsAt, m.fontSize);
    }
    m = measures(layout.fontSize, layout.cols);
    layout = proposeLayout(m);
  }
  return { layout, found };
}

/** @typedef {import('@xterm/xterm').Terminal} Terminal */

/**
 * What proposeLayout needs, measured on the page.
 * @param {Terminal} terminal
 * @param {HTMLElement} box the terminal's box, which holds its screen
 * @param {{ tooWideAt: number, fitsAt: number }} found
 * @returns {Measures}
 */
function measure(terminal, box, { tooWideAt, fitsAt }) {
  const style = getComputedStyle(box);
  const side = (/** @type {string} */ value) => parseFloat(value) || 0;
  const element = /** @type {HTMLElement} */ (terminal.element);
  const outer = element.getBoundingClientRect();
  // The columns alone, without the room kept for the scroll bar.
  const columns = /** @type {HTMLElement} */ (element.querySelector('.xterm-screen') ?? element).getBoundingClientRect();
  return {
    width: document.documentElement.clientWidth - side(style.paddingLeft) - side(style.paddingRight) - (outer.width - columns.width),
    fontSize: terminal.options.fontSize ?? largestFont,
    screenWidth: columns.width,
    screenHeight: outer.height,
    cols: terminal.cols,
    rows: terminal.rows,
    visibleHeight: window.visualViewport?.height ?? window.innerHeight,
    top: box.getBoundingClientRect().top + window.scrollY,
    padding: side(style.paddingTop) + side(style.paddingBottom),
    tooWideAt,
    fitsAt,
  };
}

/**
 * Fits the terminal to the page as it is now; `columnsFree` where a run starts, when the
 * terminal's columns may change too; `found`, the sizes already found at its columns.
 * @param {Terminal} terminal
 * @param {HTMLElement} box
 * @param {{ columnsFree?: boolean, found?: Found }} [options]
 */
export function fitTerminal(terminal, box, { columnsFree = false, found: known } = {}) {
  const found = { tooWideAt: Infinity, fitsAt: -Infinity, ...known };
  let m = measure(terminal, box, found);
  let layout = proposeLayout({ ...m, columnsFree });
  if (layout.minHeight !== null && layout.cols !== terminal.cols) {
    found.tooWideAt = Infinity;
    found.fitsAt = -Infinity;
    terminal.resize(layout.cols, terminal.rows);
    m = measure(terminal, box, found);
    layout = proposeLayout(m);
  }
  // From 15 px to 7 px in quarters is 32 steps; proportion finds the size in a few.
  for (let step = 0; step < 40 && layout.fontSize !== m.fontSize; step++) {
    if (m.screenWidth > m.width) found.tooWideAt = Math.min(found.tooWideAt, m.fontSize);
    else found.fitsAt = Math.max(found.fitsAt, m.fontSize);
    terminal.options.fontSize = layout.fontSize;
    m = measure(terminal, box, found);
    layout = proposeLayout(m);
  }
  if (layout.minHeight === null) return;
  if (layout.rows !== terminal.rows) terminal.resize(terminal.cols, layout.rows);
  box.style.minHeight = `${layout.minHeight}px`;
  // Only a terminal at the smallest font can be wider than its box.
  sideways.set(box, m.screenWidth > m.width);
  keepCursorInView(terminal, box);
}

// The boxes whose terminal was wider than they are, when last fitted: only there does
// the cursor's move need the box's scroll looked at (which is a layout of the page).
/** @type {WeakMap<HTMLElement, boolean>} */
const sideways = new WeakMap();

/**
 * Where the terminal is wider than its box, the box scrolled to keep the cursor in view.
 * @param {Terminal} terminal
 * @param {HTMLElement} box
 */
export function keepCursorInView(terminal, box) {
  if (sideways.get(box) === false || box.scrollWidth <= box.clientWidth) return;
  const cell = /** @type {HTMLElement} */ (terminal.element).getBoundingClientRect().width / terminal.cols;
  const x = terminal.buffer.active.cursorX * cell;
  if (x < box.scrollLeft || x + 2 * cell > box.scrollLeft + box.clientWidth) {
    box.scrollLeft = Math.max(0, x - box.clientWidth / 2);
  }
}
