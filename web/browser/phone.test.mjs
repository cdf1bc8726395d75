// The page on a phone (390x844, touch, DPR 3) in headless Chromium, whose automation
// alone emulates a touch screen: the help closed each way a finger or a key closes it,
// the line that failed brought back without an Up key, every target a finger's size, the
// two saves told apart, the note on zooming where the text is small, and the terminal's
// scroll bar beside its columns.
//
// TESTG_PAGE names testg.html (scripts/web-check sets it); without it these tests are
// skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { browserForTests, openPage, settled, until } from './launch.mjs';
import { tabOf } from './engines.mjs';
import { drive, enter, observationPrompt, runEnded, sizePrompt, waitForPrompt } from './dialogue.mjs';

const pagePath = process.env.TESTG_PAGE;
const skip = pagePath ? false : 'TESTG_PAGE is not set';
const url = pagePath ? pathToFileURL(resolve(pagePath)).href : '';
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const desktop = { width: 1280, height: 900 };

const browser = browserForTests(skip);

async function open(viewport) {
  const opened = await openPage(browser(), url, viewport);
  await until(opened.page, () => window.testg?.reading(), 'the first read');
  return { ...opened, tab: tabOf(opened.page) };
}

// Taps the middle of the element at `selector`, as a finger does.
async function tap(page, selector) {
  const box = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.touchscreen.tap(box.x, box.y);
}

const helpOpen = (page) => page.evaluate(() => /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open);

test('the help opens below the header and closes by its button, by Escape and by a tap outside it', { skip }, async () => {
  const { page, errors } = await open(phone);
  for (const way of ['close button', 'Escape', 'tap outside']) {
    await tap(page, '#help summary');
    await until(page, () => /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open, `the help open (${way})`);
    await settled(page);
    // Below the header, which takes more than one row here: its own toggle stays in sight
    // and is what a tap at its middle reaches.
    const seen = await page.evaluate(() => {
      const header = document.querySelector('header').getBoundingClientRect();
      const panel = document.querySelector('#help > div').getBoundingClientRect();
      const summary = document.querySelector('#help summary').getBoundingClientRect();
      const atToggle = document.elementFromPoint(summary.x + summary.width / 2, summary.y + summary.height / 2);
      return { header: header.bottom, panel: panel.top, below: panel.bottom, toggleReached: document.querySelector('#help summary').contains(atToggle) };
    });
    assert.ok(seen.header > 60, `the header takes two rows or more (${seen.header} px)`);
    assert.ok(seen.panel >= seen.header - 0.5, `the panel at ${seen.panel} px, the header's bottom at ${seen.header} px`);
    assert.ok(seen.toggleReached, 'the toggle is not covered');
    if (way === 'close button') await tap(page, '#help-close');
    else if (way === 'Escape') await page.keyboard.press('Escape');
    else {
      // On the terminal, below the panel.
      assert.ok(seen.below < phone.height - 60, `the panel ends at ${seen.below} px, leaving the terminal below it`);
      await page.touchscreen.tap(phone.width / 2, phone.height - 40);
    }
    await until(page, () => !/** @type {HTMLDetailsElement} */ (document.getElementById('help')).open, `the help closed by its ${way}`);
  }
  // Escape while the help is open is the help's: the program never saw it.
  assert.deepEqual(await page.evaluate(() => window.testg.typedLines()), []);
  await page.keyboard.type('6');
  await page.keyboard.press('Enter');
  await until(page, () => window.testg.typedLines().length === 1, 'the size read');
  assert.deepEqual(await page.evaluate(() => window.testg.typedLines()), ['6']);
  assert.equal(await helpOpen(page), false);
  assert.deepEqual(errors, []);
});

test('on a touch screen the line that failed comes back at the prompt with Recall, to be corrected', { skip }, async () => {
  const { page, tab, errors } = await open(phone);
  await drive(tab, [[sizePrompt, ['3', enter]], [observationPrompt, ['10.02', enter, '1O.05', enter]]]);
  await runEnded(tab);
  const recall = () => page.evaluate(() => {
    const b = document.getElementById('recall');
    return { hidden: b.hidden, text: b.textContent, title: b.title };
  });
  assert.equal((await recall()).hidden, true, 'nothing to recall before trying again');
  await tap(page, '#try-again');
  await until(page, () => window.testg.reading() && window.testg.typedLines().length === 2, 'the accepted lines typed in again');
  assert.deepEqual(await recall(), { hidden: false, text: 'Recall the line', title: 'Put "1O.05", the line that failed, back at the prompt to correct it' });
  // Something typed first goes: the failed line replaces it, and is not sent.
  await page.keyboard.type('9');
  await tap(page, '#recall');
  await until(page, async () => (await window.testg.screenLines()).at(-1) === '1O.05', 'the failed line at the prompt');
  assert.deepEqual(await page.evaluate(() => window.testg.typedLines()), ['3', '10.02']);
  // Corrected where it went wrong, as a finger would: the end erased and typed again.
  await tab.keys([{ key: 'Backspace' }, { key: 'Backspace' }, { key: 'Backspace' }, { key: 'Backspace' }, '0.05', enter]);
  await until(page, () => window.testg.typedLines().length === 3, 'the corrected line read');
  assert.deepEqual(await page.evaluate(() => window.testg.typedLines()), ['3', '10.02', '10.05']);
  assert.equal((await recall()).hidden, true, 'gone once the line is sent');
  assert.deepEqual(errors, []);
});

test('with a mouse and a keyboard, Up brings the line back and no Recall is offered', { skip }, async () => {
  const { page, tab } = await open(desktop);
  await drive(tab, [[sizePrompt, ['3', enter]], [observationPrompt, ['1O.05', enter]]]);
  await runEnded(tab);
  await tab.keys(['r']);
  await until(page, () => window.testg.reading() && window.testg.typedLines().length === 1, 'the size typed in again');
  assert.equal(await page.evaluate(() => document.getElementById('recall').hidden), true);
  await tab.keys([{ key: 'ArrowUp' }]);
  await until(page, async () => (await window.testg.screenLines()).at(-1) === '1O.05', 'Up brings the failed line back');
});

// Every control a finger may use in sight, with its size: buttons, the help's toggle,
// selects, and each check box's label, whose whole box ticks it.
const targets = (page) => page.evaluate(() => [...document.querySelectorAll('button, summary, select, label:has(> input[type="checkbox"])')]
  .filter((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
  .map((e) => {
    const r = e.getBoundingClientRect();
    return { what: e.id || e.textContent.trim().slice(0, 30), width: r.width, height: r.height };
  }));

test('on a touch screen every button and check box is a target of 44 CSS px or more, in the header, the help, the panel and the paste panel', { skip }, async () => {
  const { page, tab } = await open(phone);
  const seen = [];
  seen.push(...await targets(page));
  await tap(page, '#help summary');
  await until(page, () => /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open, 'the help open');
  seen.push(...await targets(page));
  // A tap at the corner of the check box's label ticks the box; the corner is measured
  // once the open help's layout is painted, so the tap lands where a person would see it.
  await settled(page);
  const corner = await page.$eval('#screen-reader', (input) => {
    const r = input.closest('label').getBoundingClientRect();
    return { x: r.right - 3, y: r.bottom - 3 };
  });
  await page.touchscreen.tap(corner.x, corner.y);
  await until(page, () => /** @type {HTMLInputElement} */ (document.getElementById('screen-reader')).checked, 'the box ticked from its label\'s corner');
  await page.touchscreen.tap(corner.x, corner.y);
  await until(page, () => !/** @type {HTMLInputElement} */ (document.getElementById('screen-reader')).checked, 'the box cleared again');
  await tap(page, '#help-close');
  await tap(page, '#terminal');
  // A completed cycle puts the panel's buttons on the page.
  await drive(tab, [[sizePrompt, ['3', enter]], [observationPrompt, ['10.02', enter, '10.05', enter, '9.98', enter]]]);
  await tab.keys(['0.05', enter]);
  await until(page, () => document.querySelector('#results svg') !== null, 'the plot');
  seen.push(...await targets(page));
  await tap(page, '#paste-column');
  await until(page, () => /** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the paste panel');
  seen.push(...await targets(page));
  const small = seen.filter((t) => t.width < 44 || t.height < 44);
  assert.deepEqual(small, [], 'targets under 44 px');
  for (const id of ['new-run', 'paste-column', 'save', 'help-close', 'save-record-jsonl', 'paste-type', 'paste-cancel']) {
    assert.ok(seen.some((t) => t.what === id), `${id} measured`);
  }
  // The saves say what each file is for.
  const names = await page.evaluate(() => ['save', 'save-record-xlsx', 'save-record-jsonl', 'save-record-csv', 'save-record-csv-it']
    .map((id) => document.getElementById(id).textContent));
  assert.deepEqual(names, ['Save session', 'Save for a spreadsheet (.xlsx)', 'Save for a program (JSON Lines)',
    'Save CSV for an English spreadsheet', 'Save CSV for an Italian spreadsheet']);
});

test('where the text is under 12 px a note says once that the page zooms; not on a desktop', { skip }, async () => {
  const note = (page) => page.evaluate(() => {
    const n = document.getElementById('zoom-note');
    return { hidden: n.hidden, text: n.textContent, font: window.testg.terminal.options.fontSize };
  });
  const { page } = await open(phone);
  const shown = await note(page);
  assert.ok(shown.font < 12, `the phone's font ${shown.font} px`);
  assert.deepEqual({ hidden: shown.hidden, text: shown.text },
    { hidden: false, text: 'The text is small: spread two fingers on the screen to zoom in; the page fits itself again.' });
  // In view, above the terminal, with the prompt still in sight below it.
  const inView = await page.evaluate(() => {
    const n = document.getElementById('zoom-note').getBoundingClientRect();
    const t = document.querySelector('#terminal .xterm').getBoundingClientRect();
    return n.top >= 0 && n.bottom <= t.top + 0.5 && t.bottom <= window.visualViewport.height + 0.5;
  });
  assert.ok(inView, 'the note above the terminal, both in view');
  await page.keyboard.type('6');
  await until(page, () => document.getElementById('zoom-note').hidden, 'the note gone at the first key');
  await settled(page);
  assert.ok(await page.evaluate(() => document.querySelector('#terminal .xterm').getBoundingClientRect().bottom <= window.visualViewport.height + 0.5),
    'the terminal fitted again without it');
  const wide = await open(desktop);
  assert.equal((await note(wide.page)).hidden, true);
});

test('the terminal\'s scroll bar lies right of its last column, on a phone and on a desktop', { skip }, async () => {
  for (const viewport of [phone, desktop]) {
    const { page, tab } = await open(viewport);
    // Enough lines for the screen to scroll, so that the bar has a slider.
    await drive(tab, [[sizePrompt, ['25', enter]]]);
    for (let i = 0; i < 25; i++) await tab.keys([`10.0${i % 10}`, enter]);
    await waitForPrompt(tab, 'TEST (0.01 OPPURE 0.05)....');
    const { bar, columns, cols } = await page.evaluate(() => ({
      bar: document.querySelector('#terminal .scrollbar.vertical').getBoundingClientRect().left,
      columns: document.querySelector('#terminal .xterm-screen').getBoundingClientRect().right,
      cols: window.testg.terminal.cols,
    }));
    assert.ok(bar >= columns - 0.5, `${viewport.width} px, ${cols} columns: the bar from ${bar} px, the last column to ${columns} px`);
    await page.close();
  }
});
