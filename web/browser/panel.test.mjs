// The results panel in headless Chromium: the dots and the red marks where the record
// says, and the two downloads equal to the record (the JSON Lines byte for byte).
//
// The record comes from the program through the page's WASI host, or, for the drawing
// alone, is the road's line (test/fixtures/road.jsonl) handed to the panel as the host
// hands it the program's bytes.
//
// TESTG_PAGE names testg.html (scripts/web-check sets it); without it these tests are
// skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, settled, until } from './launch.mjs';
import { parseCycle, recordCsv, csvHeader } from '../src/record.mjs';
import { readCsv } from '../test/csv-reader.mjs';

const pagePath = process.env.TESTG_PAGE;
const skip = pagePath ? false : 'TESTG_PAGE is not set';
const url = pagePath ? pathToFileURL(resolve(pagePath)).href : '';
const fixture = readFileSync(new URL('../test/fixtures/road.jsonl', import.meta.url), 'utf8');

let browser = null;
let closeBrowser = null;
before(async () => {
  if (skip) return;
  ({ browser, close: closeBrowser } = await launch());
});
after(async () => closeBrowser?.());

// Types each line at the program's next read.
async function typeLines(page, lines) {
  for (const line of lines) {
    await until(page, () => window.testg.reading(), `a read for ${line}`);
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
}

const road = ['6', '10.02', '10.05', '9.98', '10.01', '10.5', '9.99', '0.05'];

// The dots of the panel's drawing, by row, with their centres on the screen.
const drawing = (page) => page.evaluate(() => {
  const svg = document.querySelector('#results svg');
  const dots = [...svg.querySelectorAll('circle.dot')].map((c) => {
    const r = c.getBoundingClientRect();
    return {
      position: Number(c.dataset.position), value: c.dataset.value, flagged: c.classList.contains('flagged'),
      x: r.x + r.width / 2, y: r.y + r.height / 2,
    };
  });
  const labels = [...svg.querySelectorAll('text.flag-label')].map((t) => {
    const r = t.getBoundingClientRect();
    return { text: t.textContent, x: r.x + r.width / 2 };
  });
  const table = [...document.querySelectorAll('#results table.steps tr')].map((tr) => [...tr.children].map((c) => c.textContent));
  return { dots, labels, table };
});

// Every dot where the record puts it: a line through the values; red exactly for the
// flagged observations, each labelled with its position as typed just above it.
function checkDrawing({ dots, labels, table }, cycle) {
  const firstRow = dots.slice(0, cycle.sample.length);
  assert.deepEqual(firstRow.map((d) => [d.position, d.value]), cycle.sample.map((o) => [o.position, o.value]));
  const values = firstRow.map((d) => Number(d.value));
  const [a, b] = [values.indexOf(Math.min(...values)), values.indexOf(Math.max(...values))];
  const scale = (firstRow[b].x - firstRow[a].x) / (values[b] - values[a]);
  assert.ok(scale > 0, 'larger values to the right');
  for (const [i, d] of firstRow.entries()) {
    assert.ok(Math.abs(d.x - (firstRow[a].x + (values[i] - values[a]) * scale)) < 0.5, `observation ${d.position} at its value`);
  }
  const flagged = new Set(cycle.flagged.map((o) => o.position));
  assert.deepEqual(dots.filter((d) => d.flagged).map((d) => d.position).sort(),
    dots.filter((d) => flagged.has(d.position)).map((d) => d.position).sort(), 'red exactly where flagged');
  assert.deepEqual(firstRow.filter((d) => d.flagged).map((d) => d.position), [...flagged]);
  assert.deepEqual(labels.map((l) => l.text), cycle.flagged.map((o) => `#${o.position}`));
  for (const l of labels) {
    const dot = firstRow.find((d) => `#${d.position}` === l.text);
    assert.ok(Math.abs(l.x - dot.x) < 1, `${l.text} over its dot`);
  }
  // Each step's sample in its row: the whole sample, then without what was flagged before.
  assert.equal(dots.length, cycle.sample.length + cycle.steps.reduce((n, s) => n + s.n, 0));
  // The table: one column per step, the screen's digits.
  assert.deepEqual(table[0].slice(1), cycle.steps.map((_, i) => String(i + 1)));
  assert.deepEqual(table.find((row) => row[0] === 'G_crit').slice(1), cycle.steps.map((s) => s.critical.screen));
  assert.deepEqual(table.find((row) => row[0] === 'M').slice(1), cycle.steps.map((s) => s.summary.M.screen));
}

// Clicks each save button and returns what was saved, by file name's end.
async function downloads(page) {
  const folder = mkdtempSync(join(tmpdir(), 'testg-record-'));
  try {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    const saved = {};
    for (const [button, end] of [['#save-record-jsonl', '.jsonl'], ['#save-record-csv', '.csv'], ['#save-record-csv-it', '-it.csv']]) {
      const before = new Set(readdirSync(folder));
      await page.click(button);
      const deadline = Date.now() + 10000;
      let name;
      while (!(name = readdirSync(folder).find((n) => !before.has(n) && !n.endsWith('.crdownload')))) {
        if (Date.now() > deadline) throw new Error(`nothing saved by ${button}`);
        await new Promise((r) => setTimeout(r, 50));
      }
      assert.match(name, new RegExp(`^testg-record-\\d{4}-\\d{2}-\\d{2}-\\d{6}${end.replace('.', '\\.')}$`));
      saved[end] = readFileSync(join(folder, name));
    }
    return saved;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The Italian CSV, read strictly with semicolons and decimal commas, against the record:
// each observation's value and each estimate, number for number.
function checkItalianCsv(text, cycles) {
  const [header, ...rows] = readCsv(text, ';');
  assert.deepEqual(header, csvHeader);
  const field = (row, name) => row[csvHeader.indexOf(name)];
  const number = (f) => Number(f.replace(',', '.'));
  const expected = cycles.flatMap(({ run, cycle }) => [
    ...cycle.sample.map((o) => [run, cycle.cycle, 'observation', o.position, Number(o.value), Number(cycle.level)]),
    [run, cycle.cycle, 'estimate', cycle.estimate === null ? null : Number(cycle.estimate.M.value),
      cycle.estimate === null ? null : Number(cycle.estimate.EQMM.value), Number(cycle.level)],
  ]);
  assert.deepEqual(rows.map((row) => (field(row, 'row') === 'observation'
    ? [Number(field(row, 'run')), Number(field(row, 'cycle')), 'observation', Number(field(row, 'position')), number(field(row, 'value')), number(field(row, 'level'))]
    : [Number(field(row, 'run')), Number(field(row, 'cycle')), 'estimate', field(row, 'M') === '' ? null : number(field(row, 'M')),
      field(row, 'EQMM') === '' ? null : number(field(row, 'EQMM')), number(field(row, 'level'))])), expected);
  assert.ok(rows.every((row) => !/\./.test(field(row, 'value') + field(row, 'M') + field(row, 'level'))), 'decimal commas only');
}

test('a record line handed to the panel: dots and red marks where it says, the downloads equal to it', { skip }, async () => {
  const { page, errors } = await openPage(browser, url);
  await until(page, () => window.testg?.reading(), 'the first read');
  assert.equal(await page.evaluate(() => document.querySelector('#save-record-jsonl').disabled), true, 'nothing to save yet');
  const second = fixture.replace('"cycle":1,', '"cycle":2,');
  await page.evaluate((text) => {
    const bytes = new TextEncoder().encode(text);
    window.testg.results.written(bytes.subarray(0, 700), 1);  // a line in two writes
    window.testg.results.written(bytes.subarray(700), 1);
  }, fixture + second);
  const cycle = parseCycle(second.trimEnd());
  checkDrawing(await drawing(page), cycle);
  const saved = await downloads(page);
  assert.ok(saved['.jsonl'].equals(Buffer.from(fixture + second)), 'the JSON Lines as written');
  assert.equal(saved['.csv'].toString(), recordCsv([{ run: 1, cycle: parseCycle(fixture.trimEnd()) }, { run: 1, cycle }]));
  checkItalianCsv(saved['-it.csv'].toString(), [{ run: 1, cycle: parseCycle(fixture.trimEnd()) }, { run: 1, cycle }]);
  assert.deepEqual(errors, []);
});

test('two runs of the road: each cycle recorded by the program reaches the panel through the host', { skip }, async () => {
  const { page, errors } = await openPage(browser, url);
  await until(page, () => window.testg?.reading(), 'the first read');
  // Run 1: the road and then a second cycle; run 2: the road again.
  await typeLines(page, [...road, '1', '3', '5', '5', '5', '0.01', '0']);
  await until(page, () => window.testg.runs >= 1, 'the end of run 1');
  await page.keyboard.press('Enter');
  await typeLines(page, [...road, '0']);
  await until(page, () => window.testg.runs >= 2, 'the end of run 2');
  const text = await page.evaluate(() => window.testg.recordText());
  const lines = text.split('\n');
  assert.equal(lines.pop(), '', 'each line ends in a line feed');
  const cycles = lines.map((line) => parseCycle(line));
  assert.deepEqual(cycles.map((c) => [c.cycle, c.N, c.level, c.verdict]), [
    [1, 6, '0.05', 'purged'], [2, 3, '0.01', 'none'], [1, 6, '0.05', 'purged']]);
  assert.deepEqual(cycles[0].flagged.map((o) => [o.position, o.value]), [[5, '10.5']]);
  // The browser's clock names each run: one value for run 1's two cycles, another for run 2.
  assert.equal(cycles[0].run, cycles[1].run);
  assert.notEqual(cycles[1].run, cycles[2].run);
  checkDrawing(await drawing(page), cycles[2]);
  const saved = await downloads(page);
  assert.equal(saved['.jsonl'].toString(), text, 'the JSON Lines as written');
  assert.equal(saved['.csv'].toString(), recordCsv(cycles.map((cycle, i) => ({ run: i < 2 ? 1 : 2, cycle }))));
  checkItalianCsv(saved['-it.csv'].toString(), cycles.map((cycle, i) => ({ run: i < 2 ? 1 : 2, cycle })));
  assert.deepEqual(errors, []);
});

test('a cycle on a panel out of sight: a header button says so and brings it into view', { skip }, async () => {
  const { page, errors } = await openPage(browser, url);
  // A phone: the panel goes below the terminal. (A change of isMobile reloads the page.)
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  await page.setViewport(phone);
  await until(page, () => window.testg?.reading(), 'the first read');
  const button = () => page.evaluate(() => {
    const b = document.querySelector('#to-results');
    return { hidden: b.hidden, text: b.textContent };
  });
  assert.equal((await button()).hidden, true, 'no button before a cycle');
  await page.evaluate((text) => window.testg.results.written(new TextEncoder().encode(text), 1), fixture);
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
  await until(page, () => document.querySelector('#to-results').hidden, 'no button beside the terminal');
  assert.deepEqual(errors, []);
});
