// The page's start in the engine TESTG_ENGINE (engines.mjs): its first screen, drawn
// before any script runs, the keys typed there and while the terminal takes its place,
// and the users' page (TESTG_USER_PAGE, build-wasm/testg.html), which has no test hooks
// and is read as a person reads it, from what the screen shows. TESTG_PAGE (the tests'
// build), TESTG_NATIVE and TESTG_USER_PAGE come from scripts/web-check and
// scripts/web-engines; without them these tests are skipped. With TESTG_SCREENSHOTS, the
// first screen and the terminal after it are left there at four sizes, named for the engine.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engineForTests, engineName } from './engines.mjs';
import { settled, until } from './launch.mjs';
import {
  closingPrompt, enter, nativeRoad, observationPrompt, programLines, road, runEnded, sizePrompt, waitForPrompt,
} from './dialogue.mjs';

const userPage = process.env.TESTG_USER_PAGE;
const skip = userPage ? false : 'TESTG_USER_PAGE is not set';
const url = userPage ? pathToFileURL(resolve(userPage)).href : '';
const testPage = process.env.TESTG_PAGE;
const handoverSkip = testPage && process.env.TESTG_NATIVE ? false : 'TESTG_PAGE and TESTG_NATIVE are not both set';

const engine = engineForTests(skip);

// The terminal's rows as drawn, the blanks of each row's end left out.
const drawnRows = (tab) => tab.evaluate(() => [...document.querySelectorAll('#terminal .xterm-rows > div')]
  .map((row) => (row.textContent ?? '').replace(/\u00a0/g, ' ').trimEnd()));
const lastDrawn = async (tab) => (await drawnRows(tab)).filter((row) => row !== '').at(-1);

test('the users\' page has no test hooks, and its program reads what is typed', { skip }, async () => {
  const tab = await engine().open(url);
  await until(tab, () => document.querySelector('#terminal .xterm-rows') !== null, 'the terminal');
  const at = async (prompt) => {
    const deadline = Date.now() + 60000;
    while ((await lastDrawn(tab)) !== prompt) {
      if (Date.now() > deadline) throw new Error(`no ${prompt} on the screen: ${JSON.stringify(await drawnRows(tab))}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  await at(sizePrompt);
  await tab.keys(['6', enter]);
  await at(observationPrompt);
  assert.deepEqual(await tab.evaluate(() => [typeof window.testg, typeof window.testgModule]), ['undefined', 'object']);
  assert.deepEqual(await tab.errors(), []);
});

// The tests' page without its loader, which the test runs when it chooses: until then the
// page is its HTML alone, as it is painted before any script runs.
const folder = mkdtempSync(join(tmpdir(), 'testg-first-screen-'));
after(() => rmSync(folder, { recursive: true, force: true }));
function withoutLoader() {
  const html = readFileSync(/** @type {string} */ (testPage), 'utf8');
  // The last of its script elements (the first, in the head, chooses the language).
  const loader = /** @type {RegExpMatchArray} */ ([...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].at(-1));
  const file = join(folder, 'held.html');
  writeFileSync(file, html.replace(loader[0], ''));
  return { url: pathToFileURL(file).href, loader: loader[1] };
}
const runLoader = (source) => {
  const script = document.createElement('script');
  script.textContent = source;
  document.body.append(script);
};
// Where the page is: 'first screen' (its input has the focus), 'starting' (the terminal
// made behind it) or 'terminal'.
const phase = () => {
  if (!document.documentElement.classList.contains('starting')) return 'terminal';
  return document.activeElement?.id === 'first-input' ? 'first screen' : 'starting';
};

// Each cell of the first screen where the terminal then draws the same character: the
// first and the last character of the prompt's row, and the cursor.
const cells = () => {
  const first = document.getElementById('first-screen');
  const rows = first ? [...first.querySelectorAll('.rows > span:not(.fill)')] : [...document.querySelectorAll('#terminal .xterm-rows > div')];
  const prompt = rows.find((row) => (row.textContent ?? '').startsWith('DIGITARE'));
  if (!prompt) return null;
  const text = /** @type {Text} */ (document.createTreeWalker(prompt, NodeFilter.SHOW_TEXT).nextNode());
  const end = (text.textContent ?? '').trimEnd().length;
  const at = (from) => {
    const range = document.createRange();
    range.setStart(text, from);
    range.setEnd(text, from + 1);
    const box = range.getBoundingClientRect();
    return [box.left, box.top];
  };
  const cursor = document.querySelector('#first-screen .cursor, #terminal .xterm-cursor');
  const box = cursor?.getBoundingClientRect();
  return { first: at(0), last: at(end - 1), cursor: box ? [box.left, box.top] : null };
};

const sizes = [[390, 844], [844, 390], [600, 900], [1280, 900]];
test('the terminal takes the first screen\'s place with the same characters in the same cells and the cursor where it was', { skip: handoverSkip }, async () => {
  const held = withoutLoader();
  for (const [width, height] of sizes) {
    const tab = await engine().open(held.url);
    await tab.resize(width, height);
    await settled(tab);
    const before = await tab.evaluate(cells);
    if (process.env.TESTG_SCREENSHOTS) await tab.screenshot(join(process.env.TESTG_SCREENSHOTS, `${engineName}-first-screen-${width}x${height}.png`));
    await tab.evaluate(runLoader, held.loader);
    await until(tab, () => window.testg !== undefined, 'the page\'s script');
    await waitForPrompt(tab, sizePrompt);
    await until(tab, () => !document.documentElement.classList.contains('starting'), 'the terminal in the first screen\'s place');
    await settled(tab);
    const afterwards = await tab.evaluate(cells);
    if (process.env.TESTG_SCREENSHOTS) await tab.screenshot(join(process.env.TESTG_SCREENSHOTS, `${engineName}-terminal-${width}x${height}.png`));
    const where = `${width}×${height}: ${JSON.stringify({ before, afterwards })}`;
    assert.ok(before && afterwards, where);
    for (const key of ['first', 'last', 'cursor']) {
      const [a, b] = [before[key], afterwards[key]];
      assert.ok(a && b && Math.abs(a[0] - b[0]) < 1 && Math.abs(a[1] - b[1]) < 1, `${key} moved at ${where}`);
    }
  }
});

// Last: the cycle it completes is kept in the browser's storage, which engine.open drops
// by reloading a page and waiting for its script, which a page without its loader never has.
test('keys typed at the first screen and while the terminal takes its place reach the program in order; ' +
  'the screen is then the native program\'s', { skip: handoverSkip }, async () => {
  const held = withoutLoader();
  const tab = await engine().open(held.url);
  await until(tab, () => document.activeElement?.id === 'first-input', 'the first screen\'s input to have the focus');
  // The size and Enter typed at once, at the first paint, and the first observation begun.
  await tab.keys(['6', enter, '10.0']);
  assert.equal(await tab.evaluate(() => /** @type {HTMLTextAreaElement} */ (document.getElementById('first-input')).value), '6\n10.0');
  await tab.evaluate(runLoader, held.loader);
  // The rest key by key while the page starts, each noted with where the page was.
  const seen = new Set();
  const rest = ['2', enter, ...road.slice(1).flatMap((v) => [v, enter]), '0.05', enter];
  for (const key of rest) {
    seen.add(await tab.evaluate(phase));
    await tab.keys([key]);
  }
  console.log(`${engineName}: keys typed while the page was at: ${[...seen].join(', ')}`);
  await waitForPrompt(tab, closingPrompt);
  assert.deepEqual(await tab.evaluate(() => window.testg.typedLines()), ['6', ...road, '0.05']);
  await tab.keys(['0', enter]);
  const { lines, status } = await runEnded(tab);
  const native = nativeRoad();
  assert.equal(status, 0);
  assert.deepEqual(programLines(lines), native.lines);
  assert.deepEqual(await tab.errors(), []);
});
