// Figures of the site, printed (nothing here passes or fails on a time):
//   node browser/site-bench.mjs SITE-DIRECTORY [RUNS]
// 1. the size of every file of the site;
// 2. the time from opening the site to its first prompt on the screen, in headless
//    Chromium from a static server on 127.0.0.1 (median of RUNS, default 9, after one
//    that warms the browser up), at a phone's size (390×844) and a desktop's (1280×900):
//    online, a first visit in a fresh browser context; offline, the host gone and the
//    browser offline, in a context that visited once;
// 3. the browser's storage the record takes per cycle: the road's cycle (N = 6) and one
//    of N = 25, as the items' characters (UTF-16: two bytes each).
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, patience, until } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import { closingPrompt, levelPrompt, observationPrompt, road, sizePrompt, waitForPrompt } from './dialogue.mjs';

const [siteDir, runsText] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node site-bench.mjs SITE-DIRECTORY [RUNS]');
  process.exit(2);
}
const runs = Number(runsText ?? 9);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const sizes = [
  ['390x844', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
  ['1280x900', { width: 1280, height: 900 }],
];

console.log(`== 1. the files of ${siteDir}`);
let total = 0;
for (const name of readdirSync(siteDir).sort()) {
  const size = statSync(join(siteDir, name)).size;
  total += size;
  console.log(`${String(size).padStart(8)}  ${name}`);
}
console.log(`${String(total).padStart(8)}  in all`);

// Opens `url` in a new tab of `context` at `viewport`: the first prompt's time in the page.
async function firstPrompt(context, url, viewport, offline = false) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  if (offline) await page.setOfflineMode(true);
  await page.goto(url);
  await page.waitForFunction(() => window.testg?.firstPromptAt > 0, { polling: 5, timeout: patience });
  const at = await page.evaluate(() => window.testg.firstPromptAt);
  return { page, at };
}

const server = await serveFolder(siteDir);
const { browser, close } = await launch();
try {
  console.log('\n== 2. opening the site to the first prompt on the screen (ms from navigation)');
  for (const [name, viewport] of sizes) {
    const online = [];
    for (let i = 0; i <= runs; i++) {
      const context = await browser.createBrowserContext();
      const { at } = await firstPrompt(context, server.url, viewport);
      if (i > 0) online.push(at);
      await context.close();
    }
    console.log(`${name} online, first visit: median ${median(online).toFixed(0)} (runs: ${online.map((t) => t.toFixed(0)).join(' ')})`);
  }
  // Offline: a context that has the site kept, with the host stopped.
  const context = await browser.createBrowserContext();
  const { page: first } = await firstPrompt(context, server.url, sizes[0][1]);
  await first.evaluate(() => navigator.serviceWorker.ready);
  await until(first, () => navigator.serviceWorker.controller !== null, 'the service worker');
  await server.stop();
  for (const [name, viewport] of sizes) {
    const offline = [];
    for (let i = 0; i <= runs; i++) {
      const { page, at } = await firstPrompt(context, server.url, viewport, true);
      if (i > 0) offline.push(at);
      await page.close();
    }
    console.log(`${name} offline, kept by the service worker: median ${median(offline).toFixed(0)} (runs: ${offline.map((t) => t.toFixed(0)).join(' ')})`);
  }
  await context.close();

  console.log('\n== 3. the browser storage the record takes, per cycle');
  const host = await serveFolder(siteDir);
  const kept = await browser.createBrowserContext();
  const tab = await kept.newPage();
  await tab.goto(host.url);
  await tab.waitForFunction(() => window.testg !== undefined);
  // The storage's items of the record: their characters, keys and values.
  const used = () => tab.evaluate(() => Object.keys(localStorage).filter((k) => /^testg\.(kept|since) /.test(k))
    .reduce((n, k) => n + k.length + (localStorage.getItem(k) ?? '').length, 0));
  const twentyFive = Array.from({ length: 25 }, (_, i) => (i === 17 ? '10.412' : (10 + ((i * 7) % 11 - 5) / 1000).toFixed(3)));
  const cycles = [['the road, N = 6', road], ['N = 25, one gross error', twentyFive]];
  const type = async (line) => {
    await tab.keyboard.type(line);
    await tab.keyboard.press('Enter');
  };
  let before = await used();
  for (const [i, [name, sample]] of cycles.entries()) {
    await waitForPrompt(tab, sizePrompt);
    await type(String(sample.length));
    await waitForPrompt(tab, observationPrompt);
    for (const value of sample) await type(value);
    await waitForPrompt(tab, levelPrompt);
    await type('0.05');
    await waitForPrompt(tab, closingPrompt);
    await until(tab, (n) => window.testg.recordText().split('\n').length > n, 'the cycle kept', i + 1);
    const now = await used();
    const line = await tab.evaluate((n) => window.testg.recordText().split('\n')[n], i);
    console.log(`${name}: ${now - before} characters (${2 * (now - before)} bytes as UTF-16), the record's line ${Buffer.byteLength(line)} bytes`);
    before = now;
    await type(i + 1 < cycles.length ? '1' : '0');
  }
  const quota = await tab.evaluate(() => navigator.storage?.estimate?.().then((e) => e.quota ?? null) ?? null);
  console.log(`localStorage allows about 5 million characters per origin: some ${Math.floor(5e6 / (before / cycles.length))} such cycles` +
    (quota ? ` (the origin's whole quota here: ${(quota / 1e6).toFixed(0)} MB)` : ''));
  await kept.close();
  await host.stop();
} finally {
  await close();
  await server.stop().catch(() => {});
}
