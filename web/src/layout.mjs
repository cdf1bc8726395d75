// The terminal's size on the page: 80 columns always in view, the font following the
// width from 15 px down to 7 px (below that the terminal scrolls sideways, keeping the
// cursor in view), and the rows filling what the visual viewport (the on-screen
// keyboard's room left out) has below the header, so that the line being typed is never
// under the keyboard.
//
// proposeLayout says what the terminal should be from what was measured, and nothing
// else; fitTerminal measures the page, applies a proposal, and measures again until the
// font it proposes is the font it has.

export const largestFont = 15;
export const smallestFont = 7;
export const fewestRows = 6;
export const terminalColumns = 80;
// Font sizes go in quarters of a pixel.
const fontStep = 0.25;

/**
 * @typedef {object} Measures
 * @property {number} width the width the terminal's screen may take
 * @property {number} fontSize the terminal's font size now
 * @property {number} screenWidth the terminal's screen, across and down, at that size
 * @property {number} screenHeight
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
  const filling = Math.floor((m.fontSize * m.width / m.screenWidth) / fontStep) * fontStep;
  const guess = filling > 0 && Number.isFinite(filling) ? filling : m.fontSize;
  let fontSize = m.fontSize;
  if (m.screenWidth > m.width) {
    fontSize = clamp(Math.max(fitsAt, Math.min(guess, m.fontSize - fontStep)));
  } else {
    fontSize = clamp(guess >= tooWideAt ? Math.max(m.fontSize, tooWideAt - fontStep) : Math.max(guess, m.fontSize, fitsAt));
  }
  const rowHeight = (m.screenHeight / m.rows) * (fontSize / m.fontSize);
  if (!(rowHeight > 0)) return { fontSize, cols: terminalColumns, rows: m.rows, minHeight: null };
  const room = m.visibleHeight - m.top - m.padding;
  return {
    fontSize,
    cols: terminalColumns,
    rows: Math.max(fewestRows, Math.floor(room / rowHeight)),
    minHeight: Math.max(0, m.visibleHeight - m.top),
  };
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
  const screen = /** @type {HTMLElement} */ (terminal.element).getBoundingClientRect();
  return {
    width: document.documentElement.clientWidth - side(style.paddingLeft) - side(style.paddingRight),
    fontSize: terminal.options.fontSize ?? largestFont,
    screenWidth: screen.width,
    screenHeight: screen.height,
    rows: terminal.rows,
    visibleHeight: window.visualViewport?.height ?? window.innerHeight,
    top: box.getBoundingClientRect().top + window.scrollY,
    padding: side(style.paddingTop) + side(style.paddingBottom),
    tooWideAt,
    fitsAt,
  };
}

/**
 * Fits the terminal to the page as it is now.
 * @param {Terminal} terminal
 * @param {HTMLElement} box
 */
export function fitTerminal(terminal, box) {
  const found = { tooWideAt: Infinity, fitsAt: -Infinity };
  let m = measure(terminal, box, found);
  let layout = proposeLayout(m);
  // From 15 px to 7 px in quarters is 32 steps; proportion finds the size in a few.
  for (let step = 0; step < 40 && layout.fontSize !== m.fontSize; step++) {
    if (m.screenWidth > m.width) found.tooWideAt = Math.min(found.tooWideAt, m.fontSize);
    else found.fitsAt = Math.max(found.fitsAt, m.fontSize);
    terminal.options.fontSize = layout.fontSize;
    m = measure(terminal, box, found);
    layout = proposeLayout(m);
  }
  if (layout.minHeight === null) return;
  if (layout.cols !== terminal.cols || layout.rows !== terminal.rows) terminal.resize(layout.cols, layout.rows);
  box.style.minHeight = `${layout.minHeight}px`;
  keepCursorInView(terminal, box);
}

/**
 * Where the terminal is wider than its box, the box scrolled to keep the cursor in view.
 * @param {Terminal} terminal
 * @param {HTMLElement} box
 */
export function keepCursorInView(terminal, box) {
  if (box.scrollWidth <= box.clientWidth) return;
  const cell = /** @type {HTMLElement} */ (terminal.element).getBoundingClientRect().width / terminal.cols;
  const x = terminal.buffer.active.cursorX * cell;
  if (x < box.scrollLeft || x + 2 * cell > box.scrollLeft + box.clientWidth) {
    box.scrollLeft = Math.max(0, x - box.clientWidth / 2);
  }
}
