// The results panel in headless Chromium at a phone's size, where it goes below the
// terminal: the header button that says a cycle's results are there. (The panel's
// drawing and its downloads, in every engine, are in user.test.mjs.)
//
// TESTG_PAGE names testg.html (scripts/web-check sets it); without it these tests are
// skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, settled, until } from './launch.mjs';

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
