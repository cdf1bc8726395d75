// The page as a person uses it, in the engine TESTG_ENGINE (chromium, firefox or webkit;
// engines.mjs): the road typed key by key against the native screen, the editing keys,
// pastes, the held lines, try again, the results panel, the three downloads and the site
// with no network. The same steps run in every engine; where an engine's automation
// cannot take a step as a person would, the test says what it does instead.
//
// TESTG_PAGE names testg.html and TESTG_NATIVE the native program (scripts/web-check
// sets both); without them these tests are skipped. With TESTG_SCREENSHOTS, the road's
// test leaves the page after a typed value and after the cycle there, named for the
// engine.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engineForTests, engineName } from './engines.mjs';
import { settled, until } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import {
  atPseudoTerminal, closingPrompt, drive, enter, installed, levelPrompt, nativeRoad, observationPrompt, programLines, road,
  roadMean, roadSteps, runEnded, screen, serve, sizePrompt, toObservations, typedRoad, waitForPrompt,
} from './dialogue.mjs';
import { visibleLines } from '../src/screen-lines.mjs';
import { csvHeader, parseCycle, recordCsv, recordRows } from '../src/record.mjs';
import { pText } from '../src/results-panel.mjs';
import { panelWords } from '../src/words.mjs';
import { spreadsheet } from '../src/spreadsheet.mjs';
import { readCsv } from '../test/csv-reader.mjs';
import { checkInCalc } from '../test/calc.mjs';

const pagePath = process.env.TESTG_PAGE;
const skip = pagePath && process.env.TESTG_NATIVE ? false : 'TESTG_PAGE and TESTG_NATIVE are not both set';
const url = pagePath ? pathToFileURL(resolve(pagePath)).href : '';
const sitePath = process.env.TESTG_SITE;
const siteSkip = skip || (sitePath ? false : 'TESTG_SITE is not set');
const fixture = readFileSync(new URL('../test/fixtures/road.jsonl', import.meta.url), 'utf8');

const engine = engineForTests(skip);

// Opens the page and waits for its script, which runs once the page has unpacked it.
async function open(at = url) {
  const tab = await engine().open(at);
  await until(tab, () => window.testg !== undefined, 'the page\'s script');
  return tab;
}

// The page made no request but for itself.
async function offline(tab, at = url) {
  assert.deepEqual((await tab.requests()).filter((r) => r !== at && !r.startsWith('data:')), []);
}

async function typedRoadScreen() {
  const tab = await open();
  await drive(tab, roadSteps(typedRoad));
  return (await runEnded(tab)).lines;
}

// A screenshot of the page as painted now, named for the engine.
const shot = async (tab, name) => {
  if (!process.env.TESTG_SCREENSHOTS) return;
  await settled(tab);
  await tab.screenshot(join(process.env.TESTG_SCREENSHOTS, `${engineName}-${name}.png`));
};

test('the road typed key by key: the screen of a pseudo-terminal, then the status line', { skip }, async () => {
  const tab = await open();
  // A desktop's window, for the screenshots.
  await tab.resize(1280, 900);
  await drive(tab, roadSteps(typedRoad).slice(0, 1));
  await waitForPrompt(tab, observationPrompt);
  await tab.keys(['10.02', enter, '10.0']);
  await until(tab, () => window.testg.screenLines().then((s) => s.at(-1) === '10.0'), 'the typed value');
  await shot(tab, 'typed');
  await tab.keys(['5', enter, ...typedRoad.slice(4)]);
  await drive(tab, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(tab);
  await until(tab, () => document.querySelector('#results svg') !== null, 'the results panel');
  await shot(tab, 'cycle');
  const native = nativeRoad();
  assert.equal(native.status, 0);
  assert.deepEqual(programLines(lines), native.lines);
  assert.equal(lines.at(-1), '--- exit status 0: Enter new run, S save ---');
  assert.equal(status, 0);
  assert.deepEqual(await tab.errors(), []);
  await offline(tab);
});

// The terminal's box scrolls only where the terminal is wider than it (a narrow phone):
// at a desktop's window, after a cycle (the panel taller than the window, so the page
// scrolls) and after the window shrinks under it, nothing in the box runs past it either
// way, which a browser with classic scroll bars (Firefox) would show with a bar each way.
test('after the road\'s cycle at 1280×900 and at 1024×768, the terminal\'s box has nothing to scroll', { skip }, async () => {
  const tab = await open();
  await tab.resize(1280, 900);
  await drive(tab, roadSteps(typedRoad));
  await runEnded(tab);
  await until(tab, () => document.querySelector('#results svg') !== null, 'the results panel');
  const overflow = () => tab.evaluate(() => {
    const box = document.getElementById('terminal');
    return { across: [box.scrollWidth, box.clientWidth], down: [box.scrollHeight, box.clientHeight] };
  });
  const fits = ({ across, down }) => across[0] <= across[1] && down[0] <= down[1];
  const wide = await overflow();
  assert.ok(fits(wide), `1280×900: ${JSON.stringify(wide)}`);
  const rows = await tab.evaluate(() => window.testg.terminal.rows);
  await tab.resize(1024, 768);
  await until(tab, (before) => window.testg.terminal.rows < before, 'the terminal fitted to the smaller window', rows);
  await settled(tab);
  const small = await overflow();
  assert.ok(fits(small), `1024×768: ${JSON.stringify(small)}`);
  assert.ok(await tab.evaluate(() => document.documentElement.scrollHeight > innerHeight), 'the page scrolls, the panel taller than the window');
});

test('typos fixed with Backspace and with Left and Right are read as corrected', { skip }, async () => {
  const tab = await open();
  const observations = [
    '10.03', { key: 'Backspace' }, '2', enter,                          // 10.02
    '1005', { key: 'ArrowLeft' }, { key: 'ArrowLeft' }, '.', enter,      // 10.05
    '98', { key: 'ArrowLeft' }, { key: 'ArrowLeft' }, '9.', { key: 'ArrowRight' },
    { key: 'ArrowRight' }, enter,                                        // 9.98
    '10.1', { key: 'Home' }, { key: 'Delete' }, '1', { key: 'End' }, '01', { key: 'ArrowLeft' },
    { key: 'ArrowLeft' }, { key: 'ArrowLeft' }, { key: 'Delete' }, enter, // 10.01
    '10.5', enter, '9.99', enter,
  ];
  await drive(tab, roadSteps(observations));
  const { lines, status } = await runEnded(tab);
  assert.equal(status, 0);
  const shown = lines.indexOf(observationPrompt);
  assert.deepEqual(lines.slice(shown + 1, shown + 7), road);
  assert.ok(lines.includes(roadMean), 'the mean of the corrected values');
  await offline(tab);
});

test('Ctrl-D at the size prompt: the end-of-input report in the error colour, status 1', { skip }, async () => {
  const tab = await open();
  await drive(tab, [[sizePrompt, [{ chord: 'Control+KeyD' }]]]);
  const { lines, status } = await runEnded(tab);
  const native = atPseudoTerminal([[sizePrompt, '\x04']]);
  assert.equal(status, 1);
  assert.equal(native.status, 1);
  assert.deepEqual(programLines(lines), native.lines);
  assert.deepEqual(programLines(lines).slice(-3), ['', 'run-time error F6501: READ(CON)', '- end of file encountered']);
  // Every character of the report in the error colour; the prompt in the default one.
  const colours = await tab.evaluate((texts) => {
    const buffer = window.testg.terminal.buffer.active;
    const colourOf = (text) => {
      for (let y = 0; y < buffer.length; y++) {
        const line = buffer.getLine(y);
        if (line.translateToString(true) !== text) continue;
        const seen = new Set();
        for (let x = 0; x < text.length; x++) {
          const cell = line.getCell(x);
          seen.add(cell.isFgDefault() ? 'default' : cell.isFgPalette() ? `palette ${cell.getFgColor()}` : 'other');
        }
        return [...seen];
      }
      return null;
    };
    return texts.map(colourOf);
  }, ['run-time error F6501: READ(CON)', '- end of file encountered', sizePrompt]);
  assert.deepEqual(colours, [['palette 9'], ['palette 9'], ['default']]);
  await offline(tab);
});

test('Ctrl-C ends the run as an interrupt: ^C, then the status line', { skip }, async () => {
  const tab = await open();
  await drive(tab, [[sizePrompt, ['6', enter]], [observationPrompt, ['10.0', { chord: 'Control+KeyC' }]]]);
  const { lines, status } = await runEnded(tab);
  assert.equal(status, null);
  assert.deepEqual(lines.slice(-2, -1), ['10.0^C']);
  assert.equal(lines.at(-1), '--- interrupted (Ctrl-C): Enter new run, S save ---');
  await offline(tab);
});

test('a 140-character line: the terminal buffer overflow report, as at a pseudo-terminal', { skip }, async () => {
  const tab = await open();
  const long = '1234567890'.repeat(14);
  await drive(tab, [[sizePrompt, [long, enter]]]);
  const { lines, status } = await runEnded(tab);
  const native = atPseudoTerminal([[sizePrompt, `${long}\r`]]);
  assert.equal(native.status, 1);
  assert.equal(status, 1);
  assert.deepEqual(programLines(lines), native.lines);
  assert.deepEqual(programLines(lines).slice(-4), [long, '', 'run-time error F6407: READ(CON)', '- terminal buffer overflow']);
  await offline(tab);
});

// Pasted columns: the text goes through the browser's own clipboard, copied there by a
// page of the test's own (engines.mjs). WebKitGTK's clipboard keeps a column's lines with
// line feeds alone.
test('a copied column pasted with Ctrl+V is read line by line, as typed, whatever its line ends', { skip }, async () => {
  const expected = await typedRoadScreen();
  const server = await serve(pagePath);
  try {
    for (const end of ['\n', '\r\n']) {
      const tab = await open(server.url);
      await toObservations(tab);
      await tab.paste(`${road.join(end)}${end}`);
      await drive(tab, roadSteps([]).slice(2));
      const { lines, status } = await runEnded(tab);
      assert.equal(status, 0);
      assert.deepEqual(lines, expected, JSON.stringify(end));
      await offline(tab, server.url);
    }
  } finally {
    server.close();
  }
});

// The lines the paste panel lists as those it will type (not those it leaves out).
const listedLines = (tab) => tab.evaluate(() => [...document.querySelectorAll('#paste-lines li:not([data-out]):not([hidden])')]
  .map((li) => li.textContent));
const pasteNote = (tab) => tab.evaluate(() => document.getElementById('paste-note').textContent);
const panelOpen = (tab) => until(tab, () => /** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the paste panel');

// The panel's lines typed, and the run taken to its end: the screen is the road's as typed.
async function typeRoadFromPanel(tab, expected) {
  await tab.click('#paste-type');
  await drive(tab, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(tab);
  assert.equal(status, 0);
  assert.deepEqual(lines, expected);
}

test('the paste panel reads the lines the way they agree on, typed in the program\'s form at first, and types them', { skip }, async () => {
  const expected = await typedRoadScreen();
  const server = await serve(pagePath);
  try {
    const tab = await open(server.url);
    await toObservations(tab);
    if (engineName === 'chromium') {
      // The panel's own button reads the clipboard where the browser allows it (only
      // Chromium's automation lets a test write one).
      // Two Italian forms of one distance: a thousands point or blank, a decimal comma.
      await tab.evaluate((text) => navigator.clipboard.writeText(text), '1.234,56\n1 234,56\n');
      await tab.click('#paste-column');
      await tab.click('#paste-read');
      await until(tab, () => document.querySelectorAll('#paste-lines li').length === 2, 'the clipboard read');
      assert.deepEqual(await listedLines(tab), ['1234.56', '1234.56']);
      await tab.select('#paste-reading-choice', 'asIs');
      assert.deepEqual(await listedLines(tab), ['1.234,56', '1 234,56']);
      await tab.click('#paste-cancel');
      await until(tab, () => !/** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the panel closed');
      assert.equal((await screen(tab)).at(-1), observationPrompt, 'nothing typed from a closed panel');
    }
    // A paste with decimal commas is not typed: it opens the panel, each line converted.
    await tab.paste(`${road.map((v) => v.replace('.', ',')).join('\n')}\n`);
    await panelOpen(tab);
    assert.deepEqual(await listedLines(tab), road);
    assert.match(await pasteNote(tab), /6 lines are written with separators the program does not read/);
    assert.equal(await tab.evaluate(() => getComputedStyle(document.getElementById('paste-column-row')).display), 'none',
      'no column to choose in a paste of one column');
    assert.deepEqual((await screen(tab)).at(-1), observationPrompt, 'nothing typed yet');
    assert.equal(await tab.evaluate(() => document.getElementById('paste-type').textContent), 'Type 6 lines, converted');
    await typeRoadFromPanel(tab, expected);
  } finally {
    server.close();
  }
});

test('rows of two cells pasted with Ctrl+Shift+V reach the run only as the column chosen in the panel', { skip }, async () => {
  const expected = await typedRoadScreen();
  const server = await serve(pagePath);
  try {
    const tab = await open(server.url);
    await toObservations(tab);
    // Each reading's number beside it, the readings with decimal commas, CR LF: as an
    // Italian spreadsheet copies two cells of each row.
    const rows = road.map((v, i) => `${i + 1}\t${v.replace('.', ',')}`);
    await tab.paste(`${rows.join('\r\n')}\r\n`, 'Control+Shift+KeyV');
    await until(tab, () => /** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the paste panel');
    assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['6'], 'nothing typed unasked');
    assert.equal((await screen(tab)).at(-1), observationPrompt);
    const choice = () => tab.evaluate(() => ({
      shown: !document.getElementById('paste-column-row').hidden,
      value: /** @type {HTMLSelectElement} */ (document.getElementById('paste-column-choice')).value,
      options: [.../** @type {HTMLSelectElement} */ (document.getElementById('paste-column-choice')).options].map((o) => o.textContent),
    }));
    // The last numeric column is chosen; the list is exactly what will be typed.
    assert.deepEqual(await choice(), { shown: true, value: '1', options: ['1: 1, 2, 3…', '2: 10,02, 10,05, 9,98…'] });
    assert.deepEqual(await listedLines(tab), road);
    assert.match(await pasteNote(tab), /rows of 2 values/);
    await tab.select('#paste-column-choice', '0');
    assert.deepEqual(await listedLines(tab), ['1', '2', '3', '4', '5', '6']);
    await tab.select('#paste-column-choice', '1');
    assert.deepEqual(await listedLines(tab), road);
    await typeRoadFromPanel(tab, expected);
  } finally {
    server.close();
  }
});

// The page served by a plain static server on this machine, opened in a tab for `steps`.
async function onServedPage(steps) {
  const server = await serve(pagePath);
  try {
    await steps(await open(server.url));
  } finally {
    server.close();
  }
}

// Readings copied from an English spreadsheet beside their rows' numbers, under a header.
const english = ['1,234.567', '1,234.571', '1,234.560', '1,234.566', '1,234.580', '1,234.569', '1,234.563', '1,234.575'];
const englishRows = ['N.\tLettura (m)', ...english.map((v, i) => `${i + 1}\t${v}`)];
const pointed = english.map((v) => v.replace(',', ''));

test('an English column with a header pasted at the size\'s prompt: the count as the size, the header left out, each value as meant', { skip }, () => onServedPage(async (tab) => {
  await waitForPrompt(tab, sizePrompt);
  await tab.paste(`${englishRows.join('\r\n')}\r\n`);
  await panelOpen(tab);
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), [], 'nothing typed unasked');
  // The readings' column, not the rows' numbers; the header marked and left out.
  assert.equal(await tab.evaluate(() => /** @type {HTMLSelectElement} */ (document.getElementById('paste-column-choice')).value), '1');
  assert.deepEqual(await listedLines(tab), pointed);
  assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('#paste-lines li[data-out]')].map((li) => li.textContent)),
    ['Lettura (m)']);
  assert.match(await pasteNote(tab), /1 line is no number \(a header\?\): marked, and left out\./);
  assert.match(await tab.evaluate(() => document.getElementById('paste-size-row').textContent), /Type 8, the count of values, as the sample's size first/);
  await tab.click('#paste-type');
  await waitForPrompt(tab, levelPrompt);
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['8', ...pointed]);
  await drive(tab, [[levelPrompt, ['0.05', enter]], [closingPrompt, ['0', enter]]]);
  assert.equal((await runEnded(tab)).status, 0);
  const cycle = parseCycle(await tab.evaluate(() => window.testg.recordText().trim()));
  assert.deepEqual(cycle.sample.map((s) => Number(s.value)), pointed.map(Number));
}));

test('a prepared session with English numbers pasted at the size\'s prompt: typed whole, its own size first, each value as meant', { skip }, async () => {
  const tab = await open();
  await waitForPrompt(tab, sizePrompt);
  const values = english.slice(0, 6);
  await tab.paste(`6\n${values.join('\n')}\n0.05\n0\n`);
  await panelOpen(tab);
  assert.equal(await tab.evaluate(() => document.getElementById('paste-size-row').hidden), true, 'no size offered: the session has its own');
  assert.deepEqual(await listedLines(tab), ['6', ...pointed.slice(0, 6), '0.05', '0']);
  await tab.click('#paste-type');
  assert.equal((await runEnded(tab)).status, 0);
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['6', ...pointed.slice(0, 6), '0.05', '0']);
});

test('French, Indian and Polish columns pasted: read as meant where the column says how, a choice where it does not', { skip }, () => onServedPage(async (tab) => {
  await toObservations(tab, '6');
  const french = ['-17\u202f881,632', '-17\u202f881,640', '-17\u202f881,629'];
  await tab.paste(`${french.join('\n')}\n`);
  await panelOpen(tab);
  assert.deepEqual(await listedLines(tab), ['-17881.632', '-17881.640', '-17881.629']);
  await tab.click('#paste-cancel');
  await until(tab, () => !/** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the panel closed');
  await tab.paste('12,34,567.891\n1,23,456.789\n');
  await panelOpen(tab);
  assert.deepEqual(await listedLines(tab), ['1234567.891', '123456.789']);
  await tab.click('#paste-cancel');
  await until(tab, () => !/** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the panel closed');
  // A comma and three digits: thousands in English, decimals in Polish. Nothing is typed
  // until the reading is chosen.
  await tab.paste('-638,732\n-638,741\n');
  await panelOpen(tab);
  const button = () => tab.evaluate(() => ({ text: document.getElementById('paste-type').textContent, disabled: /** @type {HTMLButtonElement} */ (document.getElementById('paste-type')).disabled }));
  assert.deepEqual(await button(), { text: 'Choose how to read the numbers', disabled: true });
  assert.match(await pasteNote(tab), /2 lines read two ways/);
  const options = await tab.evaluate(() => [.../** @type {HTMLSelectElement} */ (document.getElementById('paste-reading-choice')).options].map((o) => [o.value, o.textContent]));
  const decimals = options.find(([, text]) => text.endsWith('-638.732'));
  assert.ok(decimals, JSON.stringify(options));
  await tab.select('#paste-reading-choice', decimals[0]);
  assert.deepEqual(await listedLines(tab), ['-638.732', '-638.741']);
  assert.deepEqual(await button(), { text: 'Type 2 lines, converted', disabled: false });
  await tab.click('#paste-type');
  await until(tab, () => window.testg.typedLines().length === 3, 'the two lines typed');
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['6', '-638.732', '-638.741']);
}));

// Readings as this browser's own locale data writes them, each locale's column read in
// the panel as the values meant.
test('columns as twelve locales of this browser write them are read in the panel as the values meant', { skip }, async () => {
  const tab = await open();
  await toObservations(tab, '6');
  const values = [1234.567, -17881.632, 70933.294, 0.5];
  for (const locale of ['en-US', 'en-IN', 'it-IT', 'de-DE', 'de-CH', 'fr-FR', 'es-ES', 'pt-BR', 'pl-PL', 'sv-SE', 'ja-JP', 'cs-CZ']) {
    const texts = await tab.evaluate((l, v) => v.map((x) => new Intl.NumberFormat(`${l}-u-nu-latn`,
      { minimumFractionDigits: 3, maximumFractionDigits: 3 }).format(x)), locale, values);
    await tab.click('#paste-column');
    await panelOpen(tab);
    await tab.evaluate((t) => {
      const box = /** @type {HTMLTextAreaElement} */ (document.getElementById('paste-text'));
      box.value = t;
      box.dispatchEvent(new Event('input', { bubbles: true }));
    }, `${texts.join('\n')}\n`);
    const listed = await listedLines(tab);
    assert.deepEqual(listed.map(Number), values, `${locale}: ${JSON.stringify(texts)} listed as ${JSON.stringify(listed)}`);
    await tab.click('#paste-cancel');
    await until(tab, () => !/** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the panel closed');
  }
});

test('more values pasted than the sample takes: the panel says how many are left over and keeps them for the next cycle', { skip }, () => onServedPage(async (tab) => {
  await toObservations(tab, '3');
  await tab.paste(`${road.slice(0, 5).join('\n')}\n`);
  await panelOpen(tab);
  assert.match(await pasteNote(tab), /3 lines to type\..*2 values are more than the sample's size: left over, and kept for the next cycle/);
  assert.equal(await tab.evaluate(() => document.getElementById('paste-type').textContent), 'Type 3 lines');
  await tab.click('#paste-type');
  await drive(tab, [[levelPrompt, ['0.05', enter]], [closingPrompt, ['1', enter]], [sizePrompt, ['3', enter]]]);
  await waitForPrompt(tab, observationPrompt);
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['3', ...road.slice(0, 3), '0.05', '1', '3']);
  await tab.click('#paste-column');
  await panelOpen(tab);
  assert.deepEqual(await listedLines(tab), road.slice(3, 5));
  assert.match(await pasteNote(tab), /2 values left over from the last paste/);
}));

test('in screen reader mode text that comes as input alone (dictation) is typed, and keys once each', { skip }, async () => {
  const tab = await open();
  await waitForPrompt(tab, sizePrompt);
  // The mode's box is in the help.
  await tab.click('#help summary');
  await until(tab, () => /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open, 'the help open');
  await tab.click('#screen-reader');
  await until(tab, () => window.testg.terminal.options.screenReaderMode, 'screen reader mode');
  await tab.click('#help-close');
  await tab.focus('#terminal textarea');
  // Text with no key events, as dictation and some phone keyboards give it.
  await tab.evaluate(() => document.querySelector('#terminal textarea').dispatchEvent(
    new InputEvent('input', { inputType: 'insertText', data: '6', bubbles: true })));
  await tab.keys([enter]);
  await waitForPrompt(tab, observationPrompt);
  await tab.keys(['10.02', enter]);
  await until(tab, () => window.testg.typedLines().length === 2, '10.02 sent');
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['6', '10.02']);
});

test('the printed report\'s sample is as typed, trailing zeros kept; the plot\'s labels at full size beside the terminal', { skip }, async () => {
  const tab = await open();
  await tab.resize(1024, 768);
  const typed = ['1234.570', '1234.56', '1234.5800', '1234.57', '1234.55', '1234.60'];
  await drive(tab, [[sizePrompt, ['6', enter]], [observationPrompt, typed.flatMap((v) => [v, enter])],
    [levelPrompt, ['0.05', enter]], [closingPrompt, ['0', enter]]]);
  await runEnded(tab);
  await until(tab, () => document.querySelector('#results svg') !== null, 'the results panel');
  assert.equal(await tab.evaluate(() => document.querySelector('#results .report .sample').textContent),
    `Sample as typed: ${typed.map((v, i) => `#${i + 1} ${v}`).join('; ')}`);
  // Each label of the plot is drawn at 10 px or more.
  const smallest = await tab.evaluate(() => Math.min(...[...document.querySelectorAll('#results svg .tick, #results svg .row-label')]
    .map((t) => t.getBoundingClientRect().height).filter((h) => h > 0)));
  assert.ok(smallest >= 10, `a label ${smallest} px high`);
});

test('at 800×600, reloaded with a kept cycle, the header offers the results below the terminal', { skip }, () => onServedPage(async (tab) => {
  await tab.resize(800, 600);
  await drive(tab, roadSteps(typedRoad));
  await runEnded(tab);
  await until(tab, () => !document.getElementById('to-results').hidden, 'Results ↓ after the cycle');
  await tab.reload();
  await until(tab, () => window.testg !== undefined && document.querySelector('#results svg') !== null, 'the kept cycle');
  await until(tab, () => !document.getElementById('to-results').hidden, 'Results ↓ after the reload');
  // A kept cycle's report gives the values as read: the texts typed were this page's.
  assert.match(await tab.evaluate(() => document.querySelector('#results .report .sample').textContent),
    /^Sample in the order typed, as read: #1 10\.02; #2 10\.05;/);
}));

// The lines that the page holds back at the first Enter, each with its hint and, where
// it is not the line itself, the keys that type it (Ctrl+I types a TAB; Tab alone moves
// to the page's controls). An open parenthesis or apostrophe last: the program reads on
// over the following lines.
const tabKey = { chord: 'Control+KeyI' };
/** @type {[string, RegExp, (string | { chord: string })[]?][]} */
const held = [
  ['10,02', /read this line as 10\b.*Type 10\.02\./],
  ['-0,5', /read this line as 0\b.*Type -0\.5\./],
  ['1.234,56', /read this line as 1\.234\b.*Type 1234\.56\./],
  ['1 234,56', /read this line as 1\b.*Type 1234\.56\./],
  ['1,234.567', /read this line as 1\b.*Type 1234\.567\./],
  ['127,062.090', /read this line as 127\b.*Type 127062\.090\./],
  ['70,933.294', /read this line as 70\b.*Type 70933\.294\./],
  ['1,23,456.789', /read this line as 1\b.*Type 123456\.789\./],
  ['-17 881,632', /read this line as -17\b.*Type -17881\.632\./],
  ['-638,732', /read this line as -638\b.*Type -638732 if "," separates thousands, -638\.732 if it is the decimal separator/],
  ['- 10.5', /read as 0.*\(-10\.5\)/],
  ['--5', /read as 0.*\(-5\)/],
  ['+-5', /read as 0.*\(-5\)/],
  ['-+10', /read as 0/],
  ['1 123.45', /2 values on one line, of which the program would read only the first, 1\b/],
  ['1\t123.45', /2 values on one line, of which the program would read only the first, 1\b/, ['1', tabKey, '123.45']],
  ['(10.02', /parenthesis/],
  ["'10.02", /apostrophe/],
];

test('a line that reads otherwise than it looks is held at the first Enter with its hint, sent at the second', { skip }, async () => {
  const tab = await open();
  await toObservations(tab, '25');
  const hidden = () => tab.evaluate(() => document.getElementById('hint').hidden);
  // A line the program reads as it looks goes at the first Enter.
  await tab.keys(['10.02', enter]);
  await until(tab, () => window.testg.reading() && window.testg.typedLines().length === 2, '10.02 sent');
  assert.equal(await hidden(), true);
  let sent = '10.02';
  for (const [line, hint, typed = [line]] of held) {
    await tab.keys([...typed, enter]);
    await until(tab, () => !document.getElementById('hint').hidden, `the hint for ${line}`);
    const shown = await tab.evaluate(() => document.getElementById('hint').textContent);
    assert.match(shown, hint, line);
    assert.ok(shown.includes(line.replace('\t', ' ')), `${line}: the hint names the line`);
    assert.equal((await screen(tab)).at(-1), line.replace('\t', ' '), `${line}: still on its line`);
    assert.equal(await tab.evaluate(() => window.testg.typedLines().at(-1)), sent, `${line}: not sent`);
    await tab.keys([enter]);
    await until(tab, (l) => window.testg.reading() && window.testg.typedLines().at(-1) === l, `${line} sent`, line);
    assert.equal(await hidden(), true, `${line}: hint gone`);
    sent = line;
  }
  // What the program was given is what was typed: its screen is the native one.
  await tab.keys([{ chord: 'Control+KeyD' }]);
  const { lines, status } = await runEnded(tab);
  const native = atPseudoTerminal([[sizePrompt, '25\r'], [observationPrompt, ['10.02', ...held.map(([l]) => l)].map((l) => `${l}\r`).join('') + '\x04']]);
  assert.equal(status, native.status);
  // The native echo keeps the TAB's byte; the page's line editor shows a TAB as a blank.
  assert.deepEqual(programLines(lines), native.lines.map((l) => l.replace(/\t/g, ' ')));
});

test('try again after a typo: the accepted lines typed in again, then the correction, as if typed at once', { skip }, async () => {
  const expected = await typedRoadScreen();
  const tab = await open();
  await drive(tab, [[sizePrompt, ['6', enter]], [observationPrompt, ['10.02', enter, '10.05', enter, '9.9x8', enter]]]);
  const first = await runEnded(tab);
  assert.equal(first.status, 1);
  assert.equal(first.lines.at(-1), '--- exit status 1: R try again, Enter new run, S save ---');
  assert.equal(await tab.evaluate(() => document.getElementById('try-again').hidden), false);
  await tab.click('#try-again');
  await until(tab, () => window.testg.reading() && window.testg.screenLines().then((s) => s.at(-1) === '10.05'), 'the accepted lines');
  // Up brings back the line that failed, to be corrected.
  await tab.keys([{ key: 'ArrowUp' }]);
  await until(tab, () => window.testg.screenLines().then((s) => s.at(-1) === '9.9x8'), 'the failed line');
  await tab.keys([{ key: 'ArrowLeft' }, { key: 'Backspace' }, enter, '10.01', enter, '10.5', enter, '9.99', enter]);
  await drive(tab, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(tab, 2);
  assert.equal(status, 0);
  assert.deepEqual(lines, expected);
  // The run that the typo ended kept no cycle, and is not counted.
  await until(tab, () => document.querySelector('#results .cycle') !== null, 'the cycle on the panel');
  assert.match(await tab.evaluate(() => document.querySelector('#results .cycle').textContent), /^Run 1, cycle 1:/);
});

// The downloads: Chromium and Firefox save the file in a folder of the test's own; WebKit
// under WebDriver saves only a session's first download, so there the file is taken at
// the link the page clicks to start it (its name and the bytes behind it; engines.mjs).
test('the saved session equals the screen; a new run starts on a clean screen', { skip }, async () => {
  const tab = await open();
  await drive(tab, roadSteps(typedRoad));
  const { lines } = await runEnded(tab);
  const saved = await tab.download('#save', '.txt');
  assert.match(saved.name, /^testg-\d{4}-\d{2}-\d{2}-\d{6}\.txt$/);
  const text = saved.bytes.toString('utf8');
  assert.deepEqual(visibleLines(text), lines);
  assert.ok(text.includes(`${closingPrompt}\r\n`), 'lines end with CR LF');

  await tab.focus('#terminal textarea');
  await tab.keys([enter]);
  await waitForPrompt(tab, sizePrompt);
  const fresh = await screen(tab);
  assert.deepEqual(fresh, lines.slice(0, lines.indexOf(sizePrompt) + 1));
  assert.equal(await tab.evaluate(() => window.testg.terminal.buffer.active.baseY), 0, 'no scrollback');
  await offline(tab);
});

test('served by a plain static web server on this machine, the page runs the same', { skip }, async () => {
  const expected = await typedRoadScreen();
  const server = await serve(pagePath);
  try {
    const tab = await open(server.url);
    await drive(tab, roadSteps(typedRoad));
    const { lines, status } = await runEnded(tab);
    assert.equal(status, 0);
    assert.deepEqual(lines, expected);
    await offline(tab, server.url);
  } finally {
    server.close();
  }
});

test('once visited, the site starts with the host gone and runs the road as a terminal does', { skip: siteSkip }, async () => {
  const server = await serveFolder(/** @type {string} */ (sitePath));
  let stopped = false;
  try {
    const tab = await open(server.url);
    await installed(tab);
    // The host gone; Chromium's automation can tell the page it is offline too, the
    // others' cannot, and there the stopped host is the whole of it.
    await server.stop();
    stopped = true;
    await tab.reload({ offline: true });
    await until(tab, () => window.testg !== undefined, 'the page\'s script, with no host');
    await drive(tab, roadSteps(typedRoad));
    const { lines, status } = await runEnded(tab);
    const native = nativeRoad();
    assert.equal(status, 0);
    assert.deepEqual(programLines(lines), native.lines);
    assert.deepEqual(await tab.errors(), []);
  } finally {
    if (!stopped) await server.stop();
  }
});

// The dots of the panel's drawing, by row, with their centres on the screen; the labels
// of the red marks, and the table of steps.
const drawing = (tab) => tab.evaluate(() => {
  const svg = document.querySelector('#results svg');
  const dots = [.../** @type {NodeListOf<SVGCircleElement>} */ (svg.querySelectorAll('circle.dot'))].map((c) => {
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
  // The table of steps comes in bands of steps as the panel's width holds them: joined, row by row.
  const bands = [.../** @type {NodeListOf<HTMLTableElement>} */ (document.querySelectorAll('#results table.steps'))].map((t) => [...t.rows].map((tr) => [...tr.cells].map((c) => c.textContent)));
  const table = bands.reduce((all, band) => all.map((row, i) => [...row, ...band[i].slice(1)]));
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
  assert.deepEqual(table.find((row) => row[0] === 'p').slice(1), cycle.steps.map((s) => pText(s.p, s.p_exact, panelWords.en)));
}

// The Italian CSV, read strictly with semicolons and decimal commas, against the record:
// each observation's value, each estimate and each test, number for number.
function checkItalianCsv(text, cycles) {
  const [header, ...rows] = readCsv(text, ';');
  assert.deepEqual(header, csvHeader);
  const field = (row, name) => row[csvHeader.indexOf(name)];
  const number = (f) => Number(f.replace(',', '.'));
  const expected = cycles.flatMap(({ run, cycle }) => [
    ...cycle.sample.map((o) => [run, cycle.cycle, 'observation', o.position, Number(o.value), Number(cycle.level)]),
    [run, cycle.cycle, 'estimate', cycle.estimate === null ? null : Number(cycle.estimate.M.value),
      cycle.estimate === null ? null : Number(cycle.estimate.EQMM.value), Number(cycle.level)],
    ...cycle.steps.filter((s) => s.candidate !== null).map((s) => [run, cycle.cycle, 'test', s.candidate.position, s.n,
      Number(s.G.value), Number(s.critical.value), Number(s.p.value), s.p_exact ? 'exact' : 'upper bound']),
  ]);
  const read = (row) => {
    const start = [Number(field(row, 'run')), Number(field(row, 'cycle')), field(row, 'row')];
    if (field(row, 'row') === 'observation') return [...start, Number(field(row, 'position')), number(field(row, 'value')), number(field(row, 'level'))];
    if (field(row, 'row') === 'estimate') {
      return [...start, field(row, 'M') === '' ? null : number(field(row, 'M')), field(row, 'EQMM') === '' ? null : number(field(row, 'EQMM')),
        number(field(row, 'level'))];
    }
    return [...start, Number(field(row, 'position')), Number(field(row, 'n')), number(field(row, 'G')), number(field(row, 'G_crit')),
      number(field(row, 'p')), field(row, 'p_exact')];
  };
  assert.deepEqual(rows.map(read), expected);
  assert.ok(rows.every((row) => !/\./.test(['value', 'M', 'level', 'G', 'G_crit', 'p'].map((name) => field(row, name)).join(''))),
    'decimal commas only');
}

// The spreadsheet file saved: the CSV's rows, the same bytes in every engine; opened in
// LibreOffice Calc (where TESTG_OFFICE=1, once: in Chromium) in Italian and in English
// with every number the record's double.
function checkSpreadsheet(bytes, cycles) {
  const rows = recordRows(cycles);
  assert.ok(Buffer.from(spreadsheet(rows)).equals(bytes), 'the spreadsheet of the record\'s rows');
  if (process.env.TESTG_OFFICE === '1' && engineName === 'chromium') checkInCalc(bytes, rows, [1, csvHeader.indexOf('value')]);
}

// What each record button saves, by file name's end.
async function savedRecord(tab) {
  const saved = {};
  for (const [button, end] of [['#save-record-xlsx', '.xlsx'], ['#save-record-jsonl', '.jsonl'], ['#save-record-csv', '.csv'],
    ['#save-record-csv-it', '-it.csv']]) {
    const { name, bytes } = await tab.download(button, end);
    assert.match(name, new RegExp(`^testg-record-\\d{4}-\\d{2}-\\d{2}-\\d{6}${end.replace('.', '\\.')}$`));
    saved[end] = bytes;
  }
  return saved;
}

test('a record line handed to the panel: dots and red marks where it says, the downloads equal to it', { skip }, async () => {
  const tab = await open();
  await until(tab, () => window.testg.reading(), 'the first read');
  assert.equal(await tab.evaluate(() => /** @type {HTMLButtonElement} */ (document.querySelector('#save-record-jsonl')).disabled), true, 'nothing to save yet');
  const second = fixture.replace('"cycle":1,', '"cycle":2,');
  await tab.evaluate((text) => {
    const bytes = new TextEncoder().encode(text);
    window.testg.results.written(bytes.subarray(0, 700));  // a line in two writes
    window.testg.results.written(bytes.subarray(700));
  }, fixture + second);
  const cycle = parseCycle(second.trimEnd());
  checkDrawing(await drawing(tab), cycle);
  const saved = await savedRecord(tab);
  assert.ok(saved['.jsonl'].equals(Buffer.from(fixture + second)), 'the JSON Lines as written');
  assert.equal(saved['.csv'].toString(), recordCsv([{ run: 1, cycle: parseCycle(fixture.trimEnd()) }, { run: 1, cycle }]));
  checkItalianCsv(saved['-it.csv'].toString(), [{ run: 1, cycle: parseCycle(fixture.trimEnd()) }, { run: 1, cycle }]);
  checkSpreadsheet(saved['.xlsx'], [{ run: 1, cycle: parseCycle(fixture.trimEnd()) }, { run: 1, cycle }]);
  assert.deepEqual(await tab.errors(), []);
});

test('two runs of the road: each cycle recorded by the program reaches the panel through the host', { skip }, async () => {
  const tab = await open();
  // Each line typed at the program's next read.
  const typeLines = async (typed) => {
    for (const line of typed) {
      await until(tab, () => window.testg.reading(), `a read for ${line}`);
      await tab.keys([line, enter]);
    }
  };
  // Run 1: the road and then a second cycle; run 2: the road again.
  const roadLines = ['6', ...road, '0.05'];
  await typeLines([...roadLines, '1', '3', '5', '5', '5', '0.01', '0']);
  await runEnded(tab, 1);
  await tab.keys([enter]);
  await typeLines([...roadLines, '0']);
  await runEnded(tab, 2);
  const text = await tab.evaluate(() => window.testg.recordText());
  const lines = text.split('\n');
  assert.equal(lines.pop(), '', 'each line ends in a line feed');
  const cycles = lines.map((line) => parseCycle(line));
  assert.deepEqual(cycles.map((c) => [c.cycle, c.N, c.level, c.verdict]), [
    [1, 6, '0.05', 'purged'], [2, 3, '0.01', 'none'], [1, 6, '0.05', 'purged']]);
  assert.deepEqual(cycles[0].flagged.map((o) => [o.position, o.value]), [[5, '10.5']]);
  // The browser's clock names each run: one value for run 1's two cycles, another for run 2.
  assert.equal(cycles[0].run, cycles[1].run);
  assert.notEqual(cycles[1].run, cycles[2].run);
  checkDrawing(await drawing(tab), cycles[2]);
  const saved = await savedRecord(tab);
  assert.equal(saved['.jsonl'].toString(), text, 'the JSON Lines as written');
  assert.equal(saved['.csv'].toString(), recordCsv(cycles.map((cycle, i) => ({ run: i < 2 ? 1 : 2, cycle }))));
  checkItalianCsv(saved['-it.csv'].toString(), cycles.map((cycle, i) => ({ run: i < 2 ? 1 : 2, cycle })));
  checkSpreadsheet(saved['.xlsx'], cycles.map((cycle, i) => ({ run: i < 2 ? 1 : 2, cycle })));
  assert.deepEqual(await tab.errors(), []);
});

// Three equal readings of 0.1: E.Q.M. is 1.7e-17, a spread no axis can cut into ticks.
const equalTenths = [[sizePrompt, ['3', enter]], [observationPrompt, ['0.1', enter, '0.1', enter, '0.1', enter]],
  [levelPrompt, ['0.05', enter]], [closingPrompt, ['0', enter]]];
const flatLegend = 'the spread is too small beside the values to be drawn: drawn as none';
const legendText = (tab) => tab.evaluate(() => document.querySelector('#results .legend')?.textContent ?? null);

test('three equal readings of 0.1: the plot drawn as no spread and said so; reloaded, the page starts and draws it again', { skip }, async () => {
  const tab = await open();
  // A desktop's window, where the panel is beside the terminal, for the screenshot.
  await tab.resize(1280, 900);
  await drive(tab, equalTenths);
  assert.equal((await runEnded(tab)).status, 0);
  await until(tab, () => document.querySelector('#results svg') !== null, 'the plot');
  assert.ok((await legendText(tab))?.endsWith(flatLegend), await legendText(tab));
  await shot(tab, 'equal-tenths');
  // The cycle is kept: the page reloaded reaches its first prompt and draws it again.
  await tab.reload();
  await until(tab, () => window.testg !== undefined, 'the page\'s script, reloaded');
  await waitForPrompt(tab, sizePrompt);
  assert.ok((await legendText(tab))?.endsWith(flatLegend));
  assert.match(await tab.evaluate(() => document.querySelector('#kept-cycles').textContent), /^1 cycle kept/);
  const dots = await tab.evaluate(() => [...document.querySelectorAll('#results circle.dot')].map((c) => Number(c.getAttribute('cx'))));
  assert.equal(new Set(dots).size, 1, 'every dot at the one value');
  assert.deepEqual(await tab.errors(), []);
});

// Items that a page of the origin could write among the kept ones: the smallest
// malformed line, 150,000 observations, a line whose texts are formulas, and an item of
// the earlier pages' form.
function plantItems(line) {
  const scope = location.pathname.replace(/[^/]*$/, '');
  const at = (run, cycle) => `testg.kept ${scope} 2026-03-14T08:30:0${run}.000000000Z-0000000${run} ${cycle}`;
  const huge = JSON.parse(line);
  huge.run = '2026-03-14T08:30:02.000000000Z-00000002';
  huge.sample = Array.from({ length: 150000 }, (_, i) => ({ position: i + 1, value: 1 }));
  const crafted = JSON.parse(line);
  crafted.run = '2026-03-14T08:30:03.000000000Z-00000003';
  crafted.verdict = '=HYPERLINK("http://example.invalid","click")';
  crafted.sample[0].screen = '=1+1';
  localStorage.setItem(at(1, 1), '{"format":"testg-record/2"}');
  localStorage.setItem(at(2, 1), JSON.stringify(huge));
  localStorage.setItem(at(3, 1), JSON.stringify(crafted));
  localStorage.setItem('testg.record.1', '1 {"format":"testg-record/2"}');
}

test('a malformed, a huge and a crafted kept item: the page starts, says they are set aside, and saves none of them', { skip }, async () => {
  const tab = await open();
  await tab.resize(1280, 900);
  await tab.evaluate(plantItems, fixture.trimEnd());
  await tab.reload();
  await until(tab, () => window.testg !== undefined, 'the page\'s script, reloaded');
  await waitForPrompt(tab, sizePrompt);
  const keptText = () => tab.evaluate(() => document.querySelector('#kept-cycles').textContent);
  assert.match(await keptText(), /4 items in this browser's storage are not cycles this page can read: set aside/);
  assert.equal(await tab.evaluate(() => document.querySelector('#results svg')), null, 'nothing drawn of them');
  await shot(tab, 'set-aside');
  // A cycle of the run: kept, and the only one saved.
  await drive(tab, roadSteps(typedRoad));
  await runEnded(tab);
  assert.match(await keptText(), /^1 cycle kept .* 4 items .* set aside/);
  const saved = await savedRecord(tab);
  const lines = saved['.jsonl'].toString().split('\n').filter(Boolean);
  assert.equal(lines.length, 1);
  assert.equal(parseCycle(lines[0]).verdict, 'purged');
  for (const [end, separator] of [['.csv', ','], ['-it.csv', ';']]) {
    const cells = readCsv(saved[end].toString(), separator).flat();
    assert.ok(cells.every((c) => !/^[=+@\t\r]/.test(c)), `no formula in the ${end} file`);
    assert.ok(!saved[end].toString().includes('HYPERLINK'));
  }
  assert.deepEqual(await tab.errors(), []);
});

test('a run that ends in the middle of its record\'s line: the unfinished line dropped and said, the next line read whole', { skip }, async () => {
  const tab = await open();
  await until(tab, () => window.testg.reading(), 'the first read');
  await tab.evaluate((text) => {
    const bytes = new TextEncoder().encode(text);
    window.testg.results.written(bytes.subarray(0, 100));
    window.testg.results.runEnded();
    window.testg.results.written(bytes);
  }, fixture);
  assert.match(await tab.evaluate(() => document.querySelector('#kept-cycles').textContent),
    /^1 cycle kept .* A run ended before its last cycle was recorded whole: that unfinished record line was dropped\.$/);
  assert.equal(await tab.evaluate(() => window.testg.recordText()), fixture);
  assert.deepEqual(await tab.errors(), []);
});
