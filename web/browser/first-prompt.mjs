// Figures of the page's first prompt against its HTML alone, printed (nothing here passes
// or fails on a time):
//   node browser/first-prompt.mjs PAGE.html [LOADS] [SITE-DIRECTORY]
// PAGE.html is a tests' build of the page (build-wasm/testing/testg.html: window.testg),
// served from 127.0.0.1 with the folder it is in. Times are ms from the navigation's start.
// 1. Headless Chromium at a desktop's size (1280×900) and a phone's (390×844, touch, DPR 3,
//    processor 4× slower): LOADS loads (default 7) of each kind, taken in turn, each in a
//    fresh context: the HTML with scripts off, its first contentful paint; and the page,
//    its first prompt painted (the first screen's prompt row as Element Timing sees it
//    painted, or where Chromium reports no entry, as the terminal took the row's place
//    before it did, the first contentful paint, which the first screen is part of; in a
//    page without a first screen, the terminal's) and the terminal's own first prompt
//    (window.testg.firstPromptAt). The medians, and the first prompt over the HTML alone.
// 2. With SITE-DIRECTORY (a tests' build of the site): at the phone's size on a slow
//    network (150 ms round trip, 1.6 Mbit/s each way), a first visit (when the HTML has
//    arrived whole, and the two prompts), and a start with no network once the service
//    worker keeps the site.
// 3. Firefox and WebKit (engines.mjs, at their windows' sizes): LOADS loads of each kind in
//    turn: the HTML alone (the page with its script elements taken out: neither engine's
//    automation turns scripts off) and the page; the first contentful paint of each (the
//    first screen is in the page's first paint; in a page without one, the first prompt
//    is the terminal's) and the terminal's first prompt.
import { mkdtempSync, rmSync, writeFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { launch, until } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import { startEngine } from './engines.mjs';

const [pagePath, loadsText, siteDir] = process.argv.slice(2);
if (!pagePath) {
  console.error('usage: node first-prompt.mjs PAGE.html [LOADS] [SITE-DIRECTORY]');
  process.exit(2);
}
const loads = Number(loadsText ?? 7);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const ms = (value) => (value === null || value === undefined ? '—' : value.toFixed(0));
const list = (values) => values.map(ms).join(' ');

// The page's folder served, and beside it the HTML alone, in a folder of its own.
const server = await serveFolder(dirname(pagePath));
const pageUrl = `${server.url}${basename(pagePath)}`;
const aloneDir = mkdtempSync(join(tmpdir(), 'testg-html-alone-'));
writeFileSync(join(aloneDir, 'testg.html'), readFileSync(pagePath, 'utf8').replace(/<script>[\s\S]*?<\/script>/g, ''));
const aloneServer = await serveFolder(aloneDir);
const aloneUrl = `${aloneServer.url}testg.html`;

// In the page: its first contentful paint, the first prompt row's paint (Element Timing),
// and the terminal's first prompt, once `terminal` is asked for and the page has it.
function paints(terminal) {
  const entries = (type) => new Promise((resolve) => {
    try {
      new PerformanceObserver((list, observer) => {
        observer.disconnect();
        resolve(list.getEntries());
      }).observe({ type, buffered: true });
    } catch {
      resolve([]);
    }
    setTimeout(() => resolve([]), 1000);
  });
  return Promise.all([entries('paint'), entries('element')]).then(([paint, element]) => {
    const fcp = paint.find((e) => e.name === 'first-contentful-paint')?.startTime ?? null;
    const row = element.find((e) => e.identifier === 'first-prompt');
    return { fcp, row: row ? row.renderTime || row.loadTime : null, terminal: terminal ? window.testg?.firstPromptAt ?? null : null };
  });
}

// A page without a first screen (an earlier build) shows its first prompt on the terminal.
const hasFirstScreen = (file) => readFileSync(file, 'utf8').includes('elementtiming="first-prompt"');
const firstScreen = hasFirstScreen(pagePath);
const desktop = { name: 'desktop 1280×900', viewport: { width: 1280, height: 900 }, cpu: 1 };
const phone = { name: 'phone 390×844, processor 4× slower', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, cpu: 4 };

/**
 * One load in a fresh context; `network`: CDP's network conditions.
 * @returns {Promise<{ fcp: number | null, row: number | null, terminal: number | null, html?: number, page: any, context: any }>}
 */
async function load(browser, url, { viewport, cpu }, { scripts = true, network = null, context = null } = {}) {
  const own = context === null;
  context ??= await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  if (network) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
  }
  if (!scripts) await page.setJavaScriptEnabled(false);
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  if (!scripts) {
    await page.setJavaScriptEnabled(true);
    const got = await page.evaluate(paints, false);
    if (own) await context.close();
    return { ...got, page, context };
  }
  await page.waitForFunction(() => window.testg?.firstPromptAt > 0, { polling: 5, timeout: 120000 });
  const got = await page.evaluate(paints, true);
  const html = await page.evaluate(() => /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType('navigation')[0]).responseEnd);
  if (own) await context.close();
  return { ...got, html, page, context };
}

const { browser, close } = await launch();
try {
  console.log(`== 1. Chromium ${await browser.version()}: ${pagePath}, ${loads} loads of each kind in turn (ms from navigation)`);
  console.log('| | HTML alone painted (scripts off) | first prompt on the screen | ratio | terminal\'s first prompt |');
  console.log('| --- | ---: | ---: | ---: | ---: |');
  for (const size of [desktop, phone]) {
    await load(browser, pageUrl, size);  // warms the browser up; not counted
    const alone = [];
    const prompt = [];
    const terminal = [];
    for (let i = 0; i < loads; i++) {
      alone.push((await load(browser, pageUrl, size, { scripts: false })).fcp);
      const got = await load(browser, pageUrl, size);
      prompt.push(firstScreen ? got.row ?? got.fcp : got.terminal);
      terminal.push(got.terminal);
    }
    const ratio = median(prompt) / median(alone);
    console.log(`| ${size.name} | ${ms(median(alone))} | ${ms(median(prompt))} | ${ratio.toFixed(2)} | ${ms(median(terminal))} |`);
    console.log(`  loads: HTML alone ${list(alone)}; first prompt ${list(prompt)}; terminal ${list(terminal)}`);
  }

  if (siteDir) {
    const site = await serveFolder(siteDir);
    const siteFirstScreen = hasFirstScreen(join(siteDir, 'index.html'));
    const slow = { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };
    console.log(`\n== 2. the site (${siteDir}) at the ${phone.name}, on a slow network (150 ms round trip, 1.6 Mbit/s)`);
    const html = [];
    const prompt = [];
    const terminal = [];
    for (let i = 0; i < Math.min(loads, 3); i++) {
      const got = await load(browser, site.url, phone, { network: slow });
      html.push(got.html);
      prompt.push(siteFirstScreen ? got.row ?? got.fcp : got.terminal);
      terminal.push(got.terminal);
    }
    console.log(`first visit: HTML arrived whole ${ms(median(html))}, first prompt painted ${ms(median(prompt))}, terminal's first prompt ${ms(median(terminal))} (loads: ${list(html)} / ${list(prompt)} / ${list(terminal)})`);
    // Offline: a context that has the site kept, with the host stopped.
    const context = await browser.createBrowserContext();
    const first = await load(browser, site.url, phone, { context });
    await first.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await until(first.page, () => navigator.serviceWorker.controller !== null, 'the service worker');
    await site.stop();
    const offlinePrompt = [];
    const offlineTerminal = [];
    for (const size of [phone, desktop]) {
      offlinePrompt.length = 0;
      offlineTerminal.length = 0;
      for (let i = 0; i < loads; i++) {
        const got = await load(browser, site.url, size, { context, network: { latency: 0, downloadThroughput: -1, uploadThroughput: -1, offline: true } });
        offlinePrompt.push(siteFirstScreen ? got.row ?? got.fcp : got.terminal);
        offlineTerminal.push(got.terminal);
        await got.page.close();
      }
      console.log(`offline start, ${size.name}: first prompt painted ${ms(median(offlinePrompt))}, terminal's first prompt ${ms(median(offlineTerminal))} (loads: ${list(offlinePrompt)} / ${list(offlineTerminal)})`);
    }
    await context.close();
  }
} finally {
  await close();
}

console.log('\n== 3. Firefox and WebKit: first contentful paint of the HTML alone and of the page, and the terminal\'s first prompt');
for (const name of ['firefox', 'webkit']) {
  let engine;
  try {
    engine = await startEngine(name);
  } catch (error) {
    console.log(`${name}: not measured (${error.message})`);
    continue;
  }
  try {
    const fcp = () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null;
    const alone = [];
    const prompt = [];
    const terminal = [];
    for (let i = 0; i <= loads; i++) {
      const tabAlone = await engine.open(aloneUrl);
      await until(tabAlone, () => performance.getEntriesByName('first-contentful-paint').length > 0, 'the first paint');
      const a = await tabAlone.evaluate(fcp);
      const tab = await engine.open(pageUrl);
      await until(tab, () => window.testg?.firstPromptAt > 0, 'the terminal\'s first prompt');
      const [p, t] = await tab.evaluate(() => [performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null,
        window.testg.firstPromptAt]);
      if (i === 0) continue;  // warms the engine up
      alone.push(a);
      prompt.push(firstScreen ? p : t);
      terminal.push(t);
    }
    console.log(`${engine.version}: HTML alone ${ms(median(alone))}, first prompt ${ms(median(prompt))}, ratio ${(median(prompt) / median(alone)).toFixed(2)}, terminal's first prompt ${ms(median(terminal))}`);
    console.log(`  loads: HTML alone ${list(alone)}; first prompt ${list(prompt)}; terminal ${list(terminal)}`);
  } finally {
    await engine.close();
  }
}
await server.stop();
await aloneServer.stop();
rmSync(aloneDir, { recursive: true, force: true });
