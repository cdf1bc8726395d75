// Two builds of the page compared on the time to their first prompt, in headless Chromium
// (nothing here passes or fails on a time):
//   node browser/compare.mjs BEFORE.html AFTER.html [ROUNDS]
// The machine's speed drifts from one minute to the next by more than a change to the page
// is worth, so the two are loaded in turn, a fresh tab each, at a phone's size and at a
// desktop's as in bench.mjs, ROUNDS times at each (default 25) after one round that warms
// the browser up. Printed for each size: the median of each page, and the median of the
// rounds' differences (AFTER - BEFORE), which the drift touches least.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, patience } from './launch.mjs';

const [beforePath, afterPath, roundsText] = process.argv.slice(2);
if (!beforePath || !afterPath) {
  console.error('usage: node browser/compare.mjs BEFORE.html AFTER.html [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 25);
const pages = [beforePath, afterPath].map((path) => pathToFileURL(resolve(path)).href);
const sizes = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  desktop: { width: 1280, height: 900 },
};
const median = (/** @type {number[]} */ values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

/** @param {import('puppeteer-core').Browser} browser @param {string} url @param {object} viewport */
async function firstPrompt(browser, url, viewport) {
  const { page, requests } = await openPage(browser, url, viewport);
  await page.waitForFunction(() => window.testg?.firstPromptAt > 0, { polling: 5, timeout: patience });
  const at = await page.evaluate(() => window.testg.firstPromptAt);
  if (new Set(requests).size !== 1) throw new Error(`the page made requests: ${requests}`);
  await page.close();
  return at;
}

const { browser, close } = await launch();
try {
  for (const [name, viewport] of Object.entries(sizes)) {
    /** @type {number[][]} */
    const times = [[], []];
    for (let round = 0; round <= rounds; round++) {
      for (const [i, url] of pages.entries()) {
        const at = await firstPrompt(browser, url, viewport);
        if (round > 0) times[i].push(at);
      }
    }
    const differences = times[1].map((after, round) => after - times[0][round]);
    console.log(`${name}: before median ${median(times[0]).toFixed(1)} ms, after ${median(times[1]).toFixed(1)} ms;` +
      ` after - before, median of ${rounds} rounds: ${median(differences).toFixed(1)} ms`);
  }
} finally {
  await close();
}
