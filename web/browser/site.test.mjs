// The site (build-wasm/site) in headless Chromium, served by a static server of the
// test's own on 127.0.0.1: installable, a new build offered and taken on reload, the
// record kept in the browser's storage, and a policy that lets the page reach nothing
// outside its folder. (The site started with no network, in every engine, is in
// user.test.mjs.)
//
// TESTG_SITE names the site's folder and TESTG_PAGE the one-file page it was built from
// (scripts/web-check sets them); without them these tests are skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import { installed, observationPrompt, sizePrompt, waitForPrompt } from './dialogue.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sitePath = process.env.TESTG_SITE;
const pagePath = process.env.TESTG_PAGE;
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

async function open(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  await page.waitForFunction(() => window.testg !== undefined, { timeout: 10000 });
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

test('the site is installable: Chromium finds nothing missing', { skip }, async () => {
  const server = await serveFolder(siteCopy('installable'));
  const { browser, close } = await launch();
  try {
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
  } finally {
    await close();
    await server.stop();
  }
});

test('a new build on the host is offered, not taken under the run in progress, and taken on reload', { skip }, async () => {
  const server = await serveFolder(siteCopy('first'));
  const { browser, close } = await launch();
  try {
    const { page } = await open(browser, server.url);
    await installed(page);
    const first = await build(page);
    const second = newBuild('second');
    server.serve(second);
    // A run in progress: the size typed.
    await typeLines(page, [[sizePrompt, ['6']]]);
    await waitForPrompt(page, observationPrompt);
    await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.update()));
    await page.waitForSelector('#update:not([hidden])', { visible: true, timeout: 10000 });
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
    await page.waitForFunction(() => window.testg !== undefined, { timeout: 10000 });
    const secondBuild = readFileSync(join(second, 'index.html'), 'utf8').match(/name="testg-build" content="(\w+)"/)?.[1];
    assert.notEqual(secondBuild, first);
    assert.equal(await build(page), secondBuild);
    await waitForPrompt(page, sizePrompt);
    assert.equal(await page.$eval('#update', (e) => e.hidden), true);
  } finally {
    await close();
    await server.stop();
  }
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
