// The results panel in headless Chromium at a phone's size, where it goes below the
// terminal: the header button that says a cycle's results are there; the plot's stacks
// inside their rows, read from the SVG's geometry. (The panel's drawing and its
// downloads, in every engine, are in user.test.mjs.)
//
// TESTG_PAGE names testg.html (scripts/web-check sets it); without it these tests are
// skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { browserForTests, openPage, settled, until } from './launch.mjs';

const pagePath = process.env.TESTG_PAGE;
const skip = pagePath ? false : 'TESTG_PAGE is not set';
const url = pagePath ? pathToFileURL(resolve(pagePath)).href : '';
const fixture = readFileSync(new URL('../test/fixtures/road.jsonl', import.meta.url), 'utf8');

const browser = browserForTests(skip);

test('a cycle on a panel out of sight: a header button says so and brings it into view', { skip }, async () => {
  const { page, errors } = await openPage(browser(), url);
  // A phone: the panel goes below the terminal. (A change of isMobile reloads the page.)
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  await page.setViewport(phone);
  await until(page, () => window.testg?.reading(), 'the first read');
  const button = () => page.evaluate(() => {
    const b = /** @type {HTMLElement} */ (document.querySelector('#to-results'));
    return { hidden: b.hidden, text: b.textContent };
  });
  assert.equal((await button()).hidden, true, 'no button before a cycle');
  await page.evaluate((text) => window.testg.results.written(new TextEncoder().encode(text)), fixture);
  assert.deepEqual(await button(), { hidden: false, text: 'Results ↓' });
  // The button may take a second header row, and the terminal is fitted again. Once it is,
  // the terminal fills the screen to its bottom edge (whole rows leave a remainder, which
  // its box takes), so no sliver of the panel shows.
  await settled(page);
  const top = await page.evaluate(() => document.querySelector('#results').getBoundingClientRect().top);
  assert.ok(top >= phone.height - 0.5, `the panel starts out of sight (its top at ${top} px)`);
  await page.click('#to-results');
  await until(page, () => {
    const t = document.querySelector('#results').getBoundingClientRect().top;
    return t >= 0 && t < window.innerHeight / 2;
  }, 'the panel in view');
  // A wide window puts the panel beside the terminal, in sight: the button goes.
  await page.setViewport({ ...phone, width: 1280, height: 900 });
  await until(page, () => /** @type {HTMLElement} */ (document.querySelector('#to-results')).hidden, 'no button beside the terminal');
  assert.deepEqual(errors, []);
});

// Types each line at the program's next read.
async function typeLines(page, lines) {
  for (const line of lines) {
    await until(page, () => window.testg.reading(), `a read for ${line}`);
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
}

// The plot's rows and dots as drawn, in the SVG's own units: each row's band, and each
// dot with the row it is drawn for.
const plotGeometry = (page) => page.evaluate(() => {
  const svg = document.querySelector('#results svg');
  const rows = [.../** @type {NodeListOf<SVGRectElement>} */ (svg.querySelectorAll('rect.row-band'))].map((r) => {
    const b = r.getBBox();
    return { row: Number(r.dataset.row), top: b.y, bottom: b.y + b.height };
  });
  const dots = [.../** @type {NodeListOf<SVGCircleElement>} */ (svg.querySelectorAll('circle.dot'))].map((c) => {
    const b = c.getBBox();
    return { row: Number(c.dataset.row), x: b.x + b.width / 2, top: b.y, bottom: b.y + b.height, value: c.dataset.value };
  });
  const counts = [.../** @type {NodeListOf<SVGTextElement>} */ (svg.querySelectorAll('text.stack-count'))].map((t) => ({ row: Number(t.dataset.row), text: t.textContent }));
  return { rows, dots, counts, legend: document.querySelector('#results .legend').textContent };
});

test('seven equal readings and a far error: every stack inside its row, every dot in sight; the legend names only what is drawn', { skip }, async () => {
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const { page, errors } = await openPage(browser(), url, phone);
  await until(page, () => window.testg?.reading(), 'the first read');
  const seven = new Array(7).fill('123.45');
  await typeLines(page, ['8', ...seven, '125', '0.05']);
  await until(page, () => document.querySelector('#results svg') !== null, 'the plot');
  const plot = await plotGeometry(page);
  // Rows: the observations, step 1 (n = 8), step 2 (the seven), the estimate.
  assert.equal(plot.rows.length, 4);
  assert.deepEqual(plot.dots.map((d) => d.row), [...new Array(8).fill(0), ...new Array(8).fill(1), ...new Array(7).fill(2)]);
  for (const d of plot.dots) {
    const row = plot.rows.find((r) => r.row === d.row);
    assert.ok(d.top >= row.top && d.bottom <= row.bottom,
      `a dot of row ${d.row} from ${d.top} to ${d.bottom}, its row from ${row.top} to ${row.bottom}`);
  }
  for (const r of [0, 1, 2]) {
    const stack = plot.dots.filter((d) => d.row === r && d.value === '123.45');
    assert.equal(stack.length, 7);
    const heights = stack.map((d) => d.top).sort((a, b) => a - b);
    assert.ok(heights.every((h, i) => i === 0 || h - heights[i - 1] >= 2), `row ${r}: each of the seven shows (tops at ${heights.join(', ')})`);
  }
  assert.deepEqual(plot.counts, [0, 1, 2].map((row) => ({ row, text: '×7' })));
  assert.equal(plot.legend, 'dots: observations; blue: mean M and the band M ± E.Q.M.; amber: critical limits M ± G_crit·E.Q.M.;' +
    ' red: flagged, with the position as typed; green: the estimate M ± E.Q.M.M.; ×n: a stack of n equal or nearly equal values');
  await page.keyboard.type('0');
  await page.keyboard.press('Enter');
  await until(page, () => window.testg.runs >= 1, 'the end of the run');

  // A purged sample that would lose significance: no estimate drawn, none in the legend.
  await page.keyboard.press('Enter');
  await typeLines(page, ['3', '10', '10.01', '50', '0.05']);
  await until(page, () => document.querySelector('#results .cycle')?.textContent.startsWith('Run 2'), 'the second run\'s plot');
  const lost = await plotGeometry(page);
  assert.equal(lost.rows.length, 2, 'the observations and the one step');
  assert.equal(lost.legend, 'dots: observations; blue: mean M and the band M ± E.Q.M.; amber: critical limits M ± G_crit·E.Q.M.;' +
    ' red: flagged, with the position as typed');
  assert.deepEqual(errors, []);
});

// The table of steps as one: each band's rows joined, row by row, to the first band's.
const joinedBands = () => {
  const bands = [.../** @type {NodeListOf<HTMLTableElement>} */ (document.querySelectorAll('#results table.steps'))];
  const rows = bands.map((t) => [...t.rows].map((tr) => [...tr.cells].map((c) => c.textContent)));
  return rows.reduce((all, band) => all.map((row, i) => [...row, ...band[i].slice(1)]));
};

test('a long purge: at every width the panel fits the window, every number whole and in sight, the table in bands that fill the panel; printed, whole', { skip }, async () => {
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const { page, errors } = await openPage(browser(), url, phone);
  await until(page, () => window.testg?.reading(), 'the first read');
  // Sixteen readings, seven of them flagged one by one: eight steps, numbers of 24 columns.
  const readings = ['100.001', '100.002', '100.0015', '100.0012', '100.0018', '100.0011', '100.0016', '100.0013',
    '150.123456789', '80.987654321', '120.5', '100.0014', '-3000.25', '99.9', '100.1', '12345.6789'];
  await typeLines(page, [String(readings.length), ...readings, '0.05']);
  await until(page, () => document.querySelector('#results table.steps') !== null, 'the table of steps');
  const cycle = await page.evaluate(() => window.testg.results.store.last.cycle);
  assert.equal(cycle.steps.length, 8);
  assert.equal(cycle.flagged.length, 7);
  const expected = [
    ['step', ...cycle.steps.map((_, i) => String(i + 1))],
    ['M', ...cycle.steps.map((s) => s.summary.M.screen)],
    ['candidate', ...cycle.steps.map((s) => (s.candidate === null ? 'none' : `#${s.candidate.position} ${s.candidate.screen}`))],
    ['G_crit', ...cycle.steps.map((s) => s.critical.screen)],
  ];
  const sizes = [
    phone, { width: 600, height: 900 }, { ...phone, width: 844, height: 390 },
    { width: 1024, height: 768 }, { width: 1100, height: 800 }, { width: 1280, height: 900 },
  ];
  for (const size of sizes) {
    await page.setViewport(size);
    await settled(page);
    const at = `at ${size.width}×${size.height}`;
    const seen = await page.evaluate(() => {
      const box = document.querySelector('#results .table-box');
      // Text cut off: a box's content wider than the box (an inline element has no box of
      // its own to scroll), or the element outside the window.
      const cut = [...document.querySelectorAll('#results th, #results td, #results .number')]
        .filter((e) => {
          const r = e.getBoundingClientRect();
          const boxed = getComputedStyle(e).display !== 'inline';
          return (boxed && e.scrollWidth > e.clientWidth + 0.5) || r.left < -0.5 || r.right > window.innerWidth + 0.5;
        })
        .map((e) => e.textContent);
      const bands = [.../** @type {NodeListOf<HTMLTableElement>} */ (box.querySelectorAll('table.steps'))].map((t) => ({
        width: t.getBoundingClientRect().width,
        columns: [...t.rows[0].cells].map((c) => c.getBoundingClientRect().width),
        // Rows on more than one line: taller than the row of n, whose numbers are short.
        wrapped: [...t.rows].filter((tr) => tr.getBoundingClientRect().height > t.rows[1].getBoundingClientRect().height + 0.5)
          .map((tr) => tr.cells[0].textContent),
      }));
      return {
        scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
        box: { client: box.clientWidth, scroll: box.scrollWidth }, cut, bands,
      };
    });
    assert.ok(seen.scrollWidth <= seen.innerWidth, `${at} the page is ${seen.scrollWidth} px wide, the window ${seen.innerWidth} px`);
    assert.deepEqual(seen.cut, [], `${at} text cut off`);
    assert.ok(seen.box.scroll <= seen.box.client, `${at} the table's box scrolls (${seen.box.scroll} px in ${seen.box.client} px)`);
    // A step's column fits the panel at each of these widths: no number wraps.
    assert.deepEqual(seen.bands.flatMap((b) => b.wrapped), [], `${at} rows on two lines`);
    // Each band as many steps as the panel holds: the next band's first step would not fit.
    for (const [i, band] of seen.bands.slice(0, -1).entries()) {
      const next = seen.bands[i + 1].columns[1];
      assert.ok(band.width + next > seen.box.client,
        `${at} band ${i + 1} (${band.width} px) leaves room for a step of ${next} px in ${seen.box.client} px`);
    }
    const table = await page.evaluate(joinedBands);
    for (const row of expected) assert.deepEqual(table.find((r) => r[0] === row[0]), row, `${at} the row ${row[0]}`);
  }
  // Printed, the table is whole, its numbers wrapped to the page; on the screen again, in bands.
  const bands = () => page.evaluate(() => document.querySelectorAll('#results table.steps').length);
  const onScreen = await bands();
  assert.ok(onScreen > 1, `${onScreen} bands at 1280 px`);
  const work = mkdtempSync(join(tmpdir(), 'testg-panel-'));
  try {
    const pdf = join(work, 'report.pdf');
    writeFileSync(pdf, await page.pdf({ format: 'A4', printBackground: true }));
    const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
    assert.match(text, /^\s*step\s+1\s+2\s+3\s+4\s+5\s+6\s+7\s+8\s*$/m, 'the printed table: the eight steps in one row');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  assert.equal(await bands(), onScreen);
  assert.deepEqual(errors, []);
});
