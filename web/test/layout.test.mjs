// The terminal's layout as proposed from what was measured, and fitted as the page does
// it, over a model of a browser whose glyphs are whole device pixels wide.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  proposeLayout, firstLayout, largestFont, smallestFont, fewestRows, terminalColumns, narrowColumns, narrowBelow, scrollBarWidth,
} from '../src/layout.mjs';

// A terminal of 80 columns in a font whose cell is 0.6 of its size across and 1.2 down,
// each rounded to the screen's device pixels (DPR 3 on a phone).
const cellWidth = (size, dpr) => Math.round(size * 0.6 * dpr) / dpr;
const rowHeight = (size, dpr) => Math.round(size * 1.2 * dpr) / dpr;

/**
 * @param {{ width: number, visibleHeight: number, top?: number, padding?: number, fontSize: number, cols?: number,
 *   rows?: number, dpr?: number, tooWideAt?: number, fitsAt?: number }} page
 */
function measured({ width, visibleHeight, top = 30, padding = 8, fontSize, cols = terminalColumns, rows = 24, dpr = 1, tooWideAt, fitsAt }) {
  return {
    width, fontSize, cols, rows, visibleHeight, top, padding, tooWideAt, fitsAt,
    screenWidth: cols * cellWidth(fontSize, dpr),
    screenHeight: rows * rowHeight(fontSize, dpr),
  };
}

// What the page's fitting does: propose, apply the font, measure again, until the font
// proposed is the font there is (at 80 columns unless the page says).
function fit(page, fontSize = largestFont) {
  let tooWideAt = Infinity;
  let fitsAt = -Infinity;
  let m = measured({ ...page, fontSize });
  let layout = proposeLayout(m);
  let steps = 0;
  while (layout.fontSize !== m.fontSize) {
    assert.ok(++steps < 40, `no fixed point for ${JSON.stringify(page)}`);
    if (m.screenWidth > m.width) tooWideAt = Math.min(tooWideAt, m.fontSize);
    else fitsAt = Math.max(fitsAt, m.fontSize);
    m = measured({ ...page, fontSize: layout.fontSize, rows: layout.rows, tooWideAt, fitsAt });
    layout = proposeLayout(m);
  }
  return { layout, m, steps };
}

test('the font is a quarter pixel size whose 80 columns fit the width, as large as proportion allows, from 15 px down to 7 px', () => {
  for (const page of [
    { width: 1272, visibleHeight: 900 }, { width: 836, visibleHeight: 390 }, { width: 592, visibleHeight: 900 },
    { width: 382, visibleHeight: 844, dpr: 3 }, { width: 382, visibleHeight: 600, dpr: 3 }, { width: 500, visibleHeight: 700, dpr: 2 },
    { width: 401, visibleHeight: 700, dpr: 1 }, { width: 300, visibleHeight: 500, dpr: 3 }, { width: 100, visibleHeight: 500 },
  ]) {
    const { layout, m, steps } = fit(page);
    const fits = (size) => terminalColumns * cellWidth(size, page.dpr ?? 1) <= page.width;
    const what = JSON.stringify({ page, layout, steps });
    assert.ok(layout.fontSize >= smallestFont && layout.fontSize <= largestFont, what);
    assert.equal(layout.fontSize % 0.25, 0, what);
    if (layout.fontSize > smallestFont) assert.ok(fits(layout.fontSize), what);
    // A quarter pixel more does not fit, or would not by proportion.
    const larger = layout.fontSize + 0.25;
    if (layout.fontSize < largestFont) assert.ok(!fits(larger) || m.screenWidth * larger / layout.fontSize > page.width, what);
    assert.ok(steps <= 6, what);
    assert.equal(layout.cols, 80);
    // The rows fill the room below the top, and the box takes the rest of the screen.
    const row = m.screenHeight / m.rows;
    const room = page.visibleHeight - 30 - 8;
    assert.equal(layout.rows, Math.max(fewestRows, Math.floor(room / row)), what);
    assert.equal(layout.minHeight, page.visibleHeight - 30, what);
  }
});

test('a proposal never goes back to a size found too wide, and shrinks a screen that is too wide', () => {
  // Proportion says 8.5 px, but 8.25 px was already too wide: 8 px, which fits, stays.
  const fitting = { width: 400, fontSize: 8, screenWidth: 376, screenHeight: 240, rows: 24, visibleHeight: 600, top: 30, padding: 8 };
  assert.equal(proposeLayout({ ...fitting, tooWideAt: 8.25 }).fontSize, 8);
  assert.equal(proposeLayout(fitting).fontSize, 8.5);
  // Too wide, with 7.5 px found to fit: never below that.
  assert.equal(proposeLayout({ ...fitting, screenWidth: 500, fitsAt: 7.5 }).fontSize, 7.5);
  // Too wide though proportion would keep the size: a quarter smaller.
  assert.equal(proposeLayout({ ...fitting, screenWidth: 401, width: 400.5 }).fontSize, 7.75);
  // Too wide at the smallest size: it stays, and the terminal scrolls sideways.
  assert.equal(proposeLayout({ ...fitting, fontSize: 7, screenWidth: 700 }).fontSize, 7);
});

test('few rows where the screen is short, and nothing proposed from a screen not yet laid out', () => {
  const short = measured({ width: 836, visibleHeight: 60, fontSize: 10 });
  assert.equal(proposeLayout(short).rows, fewestRows);
  assert.equal(proposeLayout({ ...short, top: 200 }).minHeight, 0);
  const unlaid = proposeLayout({ ...short, screenWidth: 0, screenHeight: 0 });
  assert.deepEqual(unlaid, { fontSize: 10, cols: 80, rows: 24, minHeight: null });
});

test('60 columns where 80 would need a font under 11 px, only where a run starts; the font then fills the 60', () => {
  for (const { page, cols } of [
    { page: { width: 368, visibleHeight: 844, dpr: 3 }, cols: narrowColumns },  // a phone upright
    { page: { width: 500, visibleHeight: 700, dpr: 2 }, cols: narrowColumns },
    { page: { width: 578, visibleHeight: 900 }, cols: terminalColumns },        // a narrow window: 12 px at 80
    { page: { width: 528, visibleHeight: 900 }, cols: terminalColumns },        // 80 columns at exactly 11 px
    { page: { width: 527, visibleHeight: 900 }, cols: narrowColumns },          // a quarter pixel under 11
    { page: { width: 822, visibleHeight: 390, dpr: 3 }, cols: terminalColumns }, // a phone on its side
    { page: { width: 1258, visibleHeight: 900 }, cols: terminalColumns },
  ]) {
    const dpr = page.dpr ?? 1;
    // At a run's start, from a terminal of 80 columns at 15 px.
    const start = proposeLayout({ ...measured({ ...page, fontSize: largestFont }), columnsFree: true });
    assert.equal(start.cols, cols, JSON.stringify(page));
    // Fitted at those columns: the largest quarter size whose columns fit.
    const { layout } = fit({ ...page, cols }, start.fontSize);
    assert.equal(layout.cols, cols);
    assert.ok(cols * cellWidth(layout.fontSize, dpr) <= page.width, JSON.stringify({ page, layout }));
    const at80 = fit(page).layout.fontSize;
    if (cols === narrowColumns) {
      assert.ok(at80 < narrowBelow && layout.fontSize >= at80 * 1.3, `${at80} px at 80 columns, ${layout.fontSize} px at 60`);
    } else {
      assert.equal(layout.fontSize, at80);
    }
    // While a run goes on, the columns stay as they are, narrow or not.
    for (const kept of [narrowColumns, terminalColumns]) {
      assert.equal(proposeLayout(measured({ ...page, cols: kept, fontSize: 10 })).cols, kept);
    }
  }
});

test('the first layout, from a glyph measured before the terminal exists, is one that fitting the page leaves as it is', () => {
  for (const page of [
    { width: 382, visibleHeight: 844, dpr: 3 }, { width: 836, visibleHeight: 390, dpr: 3 },
    { width: 592, visibleHeight: 900 }, { width: 1272, visibleHeight: 900 }, { width: 200, visibleHeight: 300, dpr: 2 },
  ]) {
    const dpr = page.dpr ?? 1;
    const { layout: first, found } = firstLayout((size) => ({ width: cellWidth(size, dpr), height: rowHeight(size, dpr) }),
      { width: page.width, visibleHeight: page.visibleHeight, top: 30, padding: 8 });
    // The page measured with the terminal made at that layout (its columns and the
    // scroll bar's room after them), and the sizes found on the way.
    const m = measured({ ...page, ...found, width: page.width - scrollBarWidth, cols: first.cols, fontSize: first.fontSize, rows: first.rows });
    const again = proposeLayout(m);
    assert.deepEqual(again, first, JSON.stringify(page));
    assert.ok(first.cols * cellWidth(first.fontSize, dpr) <= page.width - scrollBarWidth || first.fontSize === smallestFont, JSON.stringify(page));
  }
});
