// The site (build-wasm/site) in headless Chromium, served by a static server of the
// test's own on 127.0.0.1: installable, a new build offered and taken on reload, the
// record kept in the browser's storage, and a policy that lets the page reach nothing
// outside its folder. (The site started with no network, in every engine, is in
// user.test.mjs.)
//
// The printed report's pages are kept as images in TESTG_SCREENSHOTS when it is set.
//
// TESTG_SITE names the site's folder and TESTG_PAGE the one-file page it was built from
// (scripts/web-check sets them); without them these tests are skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, copyFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, patience, until } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import { closingPrompt, installed, levelPrompt, observationPrompt, road, sizePrompt, waitForPrompt } from './dialogue.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sitePath = process.env.TESTG_SITE;
const pagePath = process.env.TESTG_PAGE;
const screenshots = process.env.TESTG_SCREENSHOTS;
const skip = sitePath && pagePath ? false : 'TESTG_SITE and TESTG_PAGE are not both set';

let work = '';
before(() => {
  if (!skip) work = mkdtempSync(join(tmpdir(), 'testg-site-'));
});
after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

// A copy of the site in a folder of the test's own, which the server serves.
function siteCopy(name) {
  const folder = join(work, name);
  cpSync(/** @type {string} */ (sitePath), folder, { recursive: true });
  return folder;
}

// Another build of the site: the same page with one more byte, built as the site is.
function newBuild(name) {
  const page = join(work, `${name}.html`);
  writeFileSync(page, readFileSync(/** @type {string} */ (pagePath)));
  appendFileSync(page, '\n');
  const folder = join(work, name);
  execFileSync('node', [join(here, '../build-site.mjs'), page, folder]);
  return folder;
}

const build = (page) => page.evaluate(() => document.querySelector('meta[name="testg-build"]')?.getAttribute('content'));

async function open(browser, url, viewport = null) {
  const page = await browser.newPage();
  page.setDefaultTimeout(patience);
  if (viewport) await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  await page.waitForFunction(() => window.testg !== undefined);
  return { page, errors };
}

async function typeLines(page, steps) {
  for (const [prompt, lines] of steps) {
    await waitForPrompt(page, prompt);
    for (const line of lines) {
      await page.keyboard.type(line);
      await page.keyboard.press('Enter');
    }
  }
}

// The site served from a copy of its own (siteCopy) to a browser of the test's own, on
// `profile` when given; both stopped after `body`.
async function withSite(name, body, { profile = '' } = {}) {
  const server = await serveFolder(siteCopy(name));
  const { browser, close } = await launch({ profile });
  try {
    await body(browser, server);
  } finally {
    await close();
    await server.stop();
  }
}

test('the site is installable: Chromium finds nothing missing', { skip }, async () => {
  await withSite('installable', async (browser, server) => {
    const { page, errors } = await open(browser, server.url);
    await installed(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await session.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'standalone');
    assert.deepEqual(parsed.icons.map((i) => `${i.sizes} ${i.purpose}`), ['192x192 any', '512x512 any', '512x512 maskable']);
    assert.deepEqual(errors, []);
  });
});

test('a new build on the host is offered, not taken under the run in progress, and taken on reload', { skip }, async () => {
  await withSite('first', async (browser, server) => {
    const { page } = await open(browser, server.url);
    await installed(page);
    const first = await build(page);
    const second = newBuild('second');
    server.serve(second);
    // A run in progress: the size typed.
    await typeLines(page, [[sizePrompt, ['6']]]);
    await waitForPrompt(page, observationPrompt);
    // The network back after a while without it: the page open all along looks for a new build.
    await page.setOfflineMode(true);
    await page.setOfflineMode(false);
    await page.waitForSelector('#update:not([hidden])', { visible: true });
    // Offered, and the page still the first build, its run still reading.
    assert.equal(await build(page), first);
    assert.equal(await page.evaluate(() => window.testg.reading()), true);
    // Asked to reload under the run, the operator is asked first; declined, nothing changes.
    const declined = new Promise((resolve) => page.once('dialog', (d) => d.dismiss().then(resolve)));
    await page.click('#take-update');
    await declined;
    assert.equal(await build(page), first);
    assert.equal(await page.evaluate(() => window.testg.reading()), true);
    // Accepted: the page reloads as the new build.
    page.once('dialog', (d) => d.accept());
    const reloaded = page.waitForNavigation();
    await page.click('#take-update');
    await reloaded;
    await page.waitForFunction(() => window.testg !== undefined);
    const secondBuild = readFileSync(join(second, 'index.html'), 'utf8').match(/name="testg-build" content="(\w+)"/)?.[1];
    assert.notEqual(secondBuild, first);
    assert.equal(await build(page), secondBuild);
    await waitForPrompt(page, sizePrompt);
    assert.equal(await page.$eval('#update', (e) => e.hidden), true);
  });
});

test('the page reaches nothing outside its folder: another origin is refused by its policy', { skip }, async () => {
  const server = await serveFolder(siteCopy('policy'));
  const outside = join(work, 'outside');
  mkdirSync(outside);
  writeFileSync(join(outside, 'data.txt'), 'outside');
  const elsewhere = await serveFolder(outside);
  const { browser, close } = await launch();
  try {
    const { page } = await open(browser, server.url);
    const result = await page.evaluate(async (other) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const fetched = await fetch(`${other}data.txt`).then(() => 'fetched', () => 'refused');
      const image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('refused');
        img.src = `${other}data.txt`;
      });
      const own = await fetch('manifest.webmanifest').then((r) => r.status);
      await new Promise((resolve) => setTimeout(resolve, 0));
      return { fetched, image, own, violations };
    }, elsewhere.url);
    assert.deepEqual(result, { fetched: 'refused', image: 'refused', own: 200, violations: ['connect-src', 'img-src'] });
    assert.deepEqual(elsewhere.requests, []);
  } finally {
    await close();
    await server.stop();
    await elsewhere.stop();
  }
});

const roadCycle = [[sizePrompt, ['6']], [observationPrompt, road], [levelPrompt, ['0.05']], [closingPrompt, ['0']]];
const kept = (page) => page.$eval('#kept-cycles', (e) => e.textContent);
const recordLines = (page) => page.evaluate(() => window.testg.recordText()).then((t) => t.split('\n').filter(Boolean));

// The road typed as a whole run, which ends once its one cycle is complete.
async function roadRun(page, runs) {
  await typeLines(page, roadCycle);
  await until(page, (n) => window.testg.runs >= n, 'the end of the run', runs);
}

test('the cycles are kept across a reload and a browser closed and opened again on the same profile, until cleared', { skip }, async () => {
  const server = await serveFolder(siteCopy('kept'));
  const profile = join(work, 'profile');
  mkdirSync(profile);
  try {
    let { browser, close } = await launch({ profile });
    let { page } = await open(browser, server.url);
    assert.match(await kept(page), /^Every completed cycle is kept in this browser/);
    await roadRun(page, 1);
    const first = await recordLines(page);
    assert.equal(first.length, 1);
    assert.match(await kept(page), /^1 cycle kept in this browser since /);

    await page.reload();
    await page.waitForFunction(() => window.testg !== undefined);
    assert.deepEqual(await recordLines(page), first);
    assert.match(await kept(page), /^1 cycle kept/);
    // The panel shows the kept cycle, and this page's runs are numbered after it.
    assert.match(await page.$eval('#results .cycle', (e) => e.textContent), /^Run 1, cycle 1:/);
    await roadRun(page, 1);
    assert.match(await page.$eval('#results .cycle', (e) => e.textContent), /^Run 2, cycle 1:/);
    const both = await recordLines(page);
    assert.deepEqual(both.slice(0, 1), first);
    assert.equal(both.length, 2);
    await close();

    ({ browser, close } = await launch({ profile }));
    ({ page } = await open(browser, server.url));
    assert.deepEqual(await recordLines(page), both);
    assert.match(await kept(page), /^2 cycles kept in this browser since /);
    const csvRuns = await page.evaluate(() => window.testg.recordCsv()).then((csv) => new Set(csv.split('\r\n').slice(1).filter(Boolean).map((r) => r.split(',')[0])));
    assert.deepEqual([...csvRuns], ['1', '2']);

    // Clearing asks first: dismissed, nothing goes; accepted, every cycle goes, and a
    // reload finds none.
    const dismissed = new Promise((resolve) => page.once('dialog', (d) => {
      resolve(d.message());
      d.dismiss();
    }));
    await page.click('#clear-record');
    assert.match(String(await dismissed), /2 cycles/);
    assert.equal((await recordLines(page)).length, 2);
    page.once('dialog', (d) => d.accept());
    await page.click('#clear-record');
    await until(page, () => window.testg.recordText() === '', 'the record cleared');
    assert.match(await kept(page), /^Every completed cycle is kept/);
    await page.reload();
    await page.waitForFunction(() => window.testg !== undefined);
    assert.deepEqual(await recordLines(page), []);
    assert.equal(await page.$('#results .cycle'), null);
    await close();
  } finally {
    await server.stop();
  }
});

test('a browser that refuses the page its storage: the page runs, keeps the record in memory and says so', { skip }, async () => {
  // A profile whose settings block every site's data (cookies and storage alike).
  const profile = join(work, 'refusing');
  mkdirSync(join(profile, 'Default'), { recursive: true });
  writeFileSync(join(profile, 'Default', 'Preferences'), JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  await withSite('refused', async (browser, server) => {
    const { page, errors } = await open(browser, server.url);
    assert.equal(await page.evaluate(() => {
      try {
        return typeof window.localStorage.length;
      } catch (error) {
        return String(error?.name);
      }
    }), 'SecurityError');
    await roadRun(page, 1);
    assert.equal((await recordLines(page)).length, 1);
    assert.match(await kept(page), /^This browser does not let the page keep its cycles/);
    assert.equal(await page.$eval('#kept-cycles', (e) => e.classList.contains('problem')), true);
    assert.equal(await page.evaluate(() => window.testg.lastStatus), 0);
    assert.deepEqual(errors, []);
  }, { profile });
});

test('a full storage: the cycle stays in memory, the page says so, and keeps the next once room is made', { skip }, async () => {
  await withSite('full', async (browser, server) => {
    const { page, errors } = await open(browser, server.url);
    // Another use of the origin's storage fills it to the browser's quota, to the last
    // few characters: items of halving sizes until even a short one is refused.
    const refusals = await page.evaluate(() => {
      const refused = new Set();
      let n = 0;
      for (let size = 1 << 20; size >= 8; size >>= 1) {
        try {
          for (let i = 0; i < 1000; i++) localStorage.setItem(`filler-${n++}`, 'x'.repeat(size));
        } catch (error) {
          refused.add(String(error?.name));
        }
      }
      return [...refused];
    });
    assert.deepEqual(refusals, ['QuotaExceededError']);
    await roadRun(page, 1);
    assert.equal((await recordLines(page)).length, 1);
    assert.match(await kept(page), /^The browser's storage for this page is full/);
    // Room made: the next cycle is kept, and says so.
    await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('filler-')).forEach((k) => localStorage.removeItem(k)));
    await page.keyboard.press('Enter');
    await roadRun(page, 2);
    assert.equal((await recordLines(page)).length, 2);
    assert.match(await kept(page), /^1 cycle kept in this browser since /);
    assert.deepEqual(errors, []);
  });
});

// The grey levels of a PGM image (P5, 8 bits).
function greys(pgm) {
  const header = pgm.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error('not an 8-bit PGM');
  return pgm.subarray(header[0].length);
}

test('printed after a cycle: one light A4 page with the title, the sample, the plot, the steps and the estimate, and nothing of the terminal', { skip }, async () => {
  await withSite('print', async (browser, server) => {
    const { page } = await open(browser, server.url, { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    await roadRun(page, 1);
    const pdf = join(work, 'report.pdf');
    writeFileSync(pdf, await page.pdf({ format: 'A4', printBackground: true }));
    const info = execFileSync('pdfinfo', [pdf]).toString();
    assert.match(info, /^Pages:\s+1$/m);
    assert.match(info, /^Page size:.*\(A4\)/m);
    const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
    for (const shown of ['testg: G test for gross errors', 'Cycle completed on ', '#1 10.02; #2 10.05; #3 9.98; #4 10.01; #5 10.5; #6 9.99',
      'observations', 'step 1 (n = 6)', 'Corrected estimate, from the purged sample: 10.010000000000000', '1.224744871391592E-002 (n = 5)']) {
      assert.ok(text.includes(shown), `the report shows ${shown}`);
    }
    for (const hidden of ['DIGITARE', 'Save results', 'kept in this browser', 'New run']) {
      assert.ok(!text.includes(hidden), `the report leaves out ${hidden}`);
    }
    // A light page: almost all of it near white, dark ink on a small part only.
    execFileSync('pdftoppm', ['-r', '40', '-gray', pdf, join(work, 'report')]);
    const pixels = greys(readFileSync(join(work, 'report-1.pgm')));
    const dark = pixels.filter((g) => g < 128).length / pixels.length;
    const light = pixels.filter((g) => g > 240).length / pixels.length;
    assert.ok(light > 0.85 && dark < 0.05, `light ${light.toFixed(3)}, dark ${dark.toFixed(3)}`);
    if (screenshots) {
      mkdirSync(screenshots, { recursive: true });
      execFileSync('pdftoppm', ['-r', '110', '-png', pdf, join(screenshots, 'report')]);
      copyFileSync(pdf, join(screenshots, 'report.pdf'));
    }
  });
});
