// The site open in several tabs at once, and two copies of it on one origin, in the
// engine TESTG_ENGINE (chromium or firefox, through puppeteer-core): the site served from
// a static server of the test's own on 127.0.0.1, every tab sharing the browser's storage
// as a person's tabs do. WebKit is left out: its WebDriver session here (webdriver.mjs)
// drives a single window, so no two tabs are open together.
//
// TESTG_SITE names the site's folder (scripts/web-check sets it); without it these tests
// are skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { engineName } from './engines.mjs';
import { findProgram, launch, patience, until } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import { closingPrompt, installed, levelPrompt, observationPrompt, road, sizePrompt, waitForPrompt } from './dialogue.mjs';

const sitePath = process.env.TESTG_SITE;
const skip = engineName === 'webkit' ? 'WebKit\'s WebDriver session drives a single window: no two tabs at once'
  : sitePath ? false : 'TESTG_SITE is not set';

let work = '';
before(() => {
  if (!skip) work = mkdtempSync(join(tmpdir(), 'testg-tabs-'));
});
after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

/** The engine's browser, with no profile kept. @returns {Promise<{ browser: import('puppeteer-core').Browser, close: () => Promise<void> }>} */
async function startBrowser() {
  if (engineName === 'chromium') return launch();
  const browser = await puppeteer.launch({
    browser: 'firefox', headless: true, timeout: patience,
    executablePath: findProgram('TESTG_FIREFOX', ['firefox-esr', 'firefox'], 'install it (Debian: firefox-esr) or set TESTG_FIREFOX'),
  });
  return { browser, close: () => browser.close() };
}

/** A tab of the site at `url`, its script running; the page's own errors collected. */
async function open(browser, url, errors = []) {
  const page = await browser.newPage();
  page.setDefaultTimeout(patience);
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  await until(page, () => window.testg !== undefined, 'the page\'s script');
  return page;
}

const kept = (page) => page.$eval('#kept-cycles', (e) => e.textContent);
const recordLines = (page) => page.evaluate(() => window.testg.recordText()).then((t) => t.split('\n').filter(Boolean));
const shownRun = (page) => page.$eval('#results .cycle', (e) => e.textContent);
const csvRuns = (page) => page.evaluate(() => window.testg.recordCsv())
  .then((csv) => csv.split('\r\n').slice(1).filter(Boolean).map((r) => r.split(',')[0]));

// The road as a whole run in the tab in front, as a person works in one tab at a time;
// `runs`: the tab's runs ended once it has.
async function roadRun(page, runs) {
  await page.bringToFront();
  const cycle = [[sizePrompt, ['6']], [observationPrompt, road], [levelPrompt, ['0.05']], [closingPrompt, ['0']]];
  for (const [prompt, lines] of cycle) {
    await waitForPrompt(page, prompt);
    for (const line of lines) {
      await page.keyboard.type(line);
      await page.keyboard.press('Enter');
    }
  }
  await until(page, (n) => window.testg.runs >= n, 'the end of the run', runs);
}

async function clearAccepted(page) {
  await page.bringToFront();
  page.once('dialog', (d) => d.accept());
  await page.click('#clear-record');
}

test('two tabs open together, cycles in turn: none lost, each lists all and numbers the runs alike, a third lists all; a Clear in one is seen by the others', { skip }, async () => {
  cpSync(/** @type {string} */ (sitePath), join(work, 'tabs'), { recursive: true });
  const server = await serveFolder(join(work, 'tabs'));
  const { browser, close } = await startBrowser();
  const errors = [];
  try {
    const a = await open(browser, server.url, errors);
    const b = await open(browser, server.url, errors);
    await roadRun(a, 1);
    await roadRun(b, 1);
    await a.bringToFront();
    await a.keyboard.press('Enter');
    await roadRun(a, 2);
    // Each tab learns of the other's cycles: three kept, in the order of the runs.
    for (const page of [a, b]) {
      await page.bringToFront();
      await until(page, () => /^3 cycles kept/.test(document.querySelector('#kept-cycles').textContent), 'the three cycles');
    }
    const lines = await recordLines(a);
    assert.equal(lines.length, 3);
    assert.deepEqual(await recordLines(b), lines);
    const runs = lines.map((l) => JSON.parse(l).run);
    assert.equal(new Set(runs).size, 3, 'three runs');
    assert.deepEqual([...runs].sort(), runs, 'in the order they started');
    assert.match(await shownRun(a), /^Run 3, cycle 1:/);
    assert.match(await shownRun(b), /^Run 2, cycle 1:/);
    const c = await open(browser, server.url, errors);
    assert.deepEqual(await recordLines(c), lines);
    assert.match(await kept(c), /^3 cycles kept/);
    // The road's nine rows (six observations, the estimate and the two tests) for each run.
    assert.deepEqual(await csvRuns(c), ['1', '2', '3'].flatMap((run) => new Array(9).fill(run)));
    // An item that is no cycle, written by a page of the origin: set aside in every tab.
    await c.evaluate(() => localStorage.setItem(`testg.kept ${location.pathname} 2026-03-14T08:30:01.000000000Z-00000001 1`, '{}'));
    for (const page of [a, b]) {
      await page.bringToFront();
      await until(page, () => / 1 item in this browser's storage is not a cycle /.test(document.querySelector('#kept-cycles').textContent), 'the item set aside');
    }
    // Cleared in one tab: every other one shows none, and nothing set aside.
    await clearAccepted(b);
    for (const page of [a, c]) {
      await page.bringToFront();
      await until(page, () => window.testg.recordText() === '', 'the record cleared in the other tab');
      await until(page, () => document.querySelector('#kept-cycles').textContent === 'Every completed cycle is kept in this browser until it is cleared.', 'nothing kept');
      assert.equal(await page.$eval('#results', (e) => e.querySelector('svg') === null), true, 'no cycle drawn');
    }
    // A's next cycle after the Clear is kept, and a new tab finds it alone.
    await a.bringToFront();
    await a.keyboard.press('Enter');
    await roadRun(a, 3);
    const d = await open(browser, server.url, errors);
    assert.equal((await recordLines(d)).length, 1);
    assert.match(await kept(d), /^1 cycle kept/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
    await server.stop();
  }
});

test('two copies of the site under /a/ and /b/ of one origin: each starts offline after the other was opened, with only its own cycles', { skip }, async () => {
  const root = join(work, 'copies');
  mkdirSync(root);
  for (const name of ['a', 'b']) cpSync(/** @type {string} */ (sitePath), join(root, name), { recursive: true });
  const server = await serveFolder(root);
  const { browser, close } = await startBrowser();
  let stopped = false;
  const errors = [];
  try {
    /** @type {Record<string, string[]>} */
    const own = {};
    for (const name of ['a', 'b']) {
      const page = await open(browser, `${server.url}${name}/`, errors);
      await installed(page);
      await roadRun(page, 1);
      own[name] = await recordLines(page);
      assert.equal(own[name].length, 1);
      await page.close();
    }
    assert.notDeepEqual(own.a, own.b);
    // The host gone: each copy starts from its own cache, with its own cycle.
    await server.stop();
    stopped = true;
    const offline = async (name) => {
      const page = await open(browser, `${server.url}${name}/`, errors);
      await waitForPrompt(page, sizePrompt);
      return page;
    };
    for (const name of ['a', 'b']) {
      const page = await offline(name);
      assert.deepEqual(await recordLines(page), own[name], `/${name}/ with only its own cycle`);
      assert.match(await kept(page), /^1 cycle kept/);
      // Each copy's files in a cache named by its own scope.
      const names = await page.evaluate(() => caches.keys());
      assert.deepEqual(names.map((n) => n.split(' ')[1]).sort(), [`${server.url}a/`, `${server.url}b/`]);
      if (name === 'b') await clearAccepted(page);
      await page.close();
    }
    // Clearing /b/ left /a/'s cycle.
    assert.deepEqual(await recordLines(await offline('a')), own.a);
    assert.deepEqual(errors, []);
  } finally {
    await close();
    if (!stopped) await server.stop();
  }
});
