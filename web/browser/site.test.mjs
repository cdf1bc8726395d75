// The site (build-wasm/site) in headless Chromium, served by a static server of the
// test's own on 127.0.0.1: installable, started with no network once visited, a new
// build offered and taken on reload, the record kept in the browser's storage, and a
// policy that lets the page reach nothing outside its folder.
//
// TESTG_SITE names the site's folder, TESTG_PAGE the one-file page it was built from and
// TESTG_NATIVE the native program (scripts/web-check sets them); without them these
// tests are skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, until } from './launch.mjs';
import { serveFolder } from './static-server.mjs';
import { visibleLines } from '../src/screen-lines.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sitePath = process.env.TESTG_SITE;
const pagePath = process.env.TESTG_PAGE;
const nativePath = process.env.TESTG_NATIVE;
const skip = sitePath && pagePath && nativePath ? false : 'TESTG_SITE, TESTG_PAGE and TESTG_NATIVE are not all set';

const road = ['10.02', '10.05', '9.98', '10.01', '10.5', '9.99'];
const sizePrompt = 'DIGITARE LA TAGLIA DEL CAMPIONE....';
const observationPrompt = 'DELLE OSSERVAZIONI....';
const levelPrompt = 'TEST (0.01 OPPURE 0.05)....';
const closingPrompt = '                  0......PER USCIRE';
const roadSteps = [[sizePrompt, ['6']], [observationPrompt, road], [levelPrompt, ['0.05']], [closingPrompt, ['0']]];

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

// The service worker has kept the site and controls the page.
async function installed(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await until(page, () => navigator.serviceWorker.controller !== null, 'the service worker controlling the page');
}

async function waitForPrompt(page, prompt) {
  await until(page, (p) => window.testg.reading() &&
    window.testg.screenLines().then((lines) => lines.at(-1) === p), `the prompt ${prompt}`, prompt);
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

function nativeScreen(steps) {
  const result = JSON.parse(execFileSync(join(here, 'pty-session.py'), [/** @type {string} */ (nativePath)], {
    input: JSON.stringify(steps.map(([prompt, lines]) => [`${prompt}\n`, lines.map((l) => `${l}\r`).join('')])),
  }).toString());
  return { status: result.status, lines: visibleLines(result.screen) };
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

test('once visited, the site starts with the host gone and the browser offline, and runs the road as a terminal does', { skip }, async () => {
  const server = await serveFolder(siteCopy('offline'));
  const { browser, close } = await launch();
  try {
    const { page, errors } = await open(browser, server.url);
    await installed(page);
    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForFunction(() => window.testg !== undefined, { timeout: 10000 });
    await typeLines(page, roadSteps);
    await until(page, () => window.testg.runs >= 1, 'the end of the run');
    const lines = await page.evaluate(() => window.testg.screenLines());
    const native = nativeScreen(roadSteps);
    assert.equal(native.status, 0);
    assert.deepEqual(visibleLines(lines.slice(0, -1).join('\n')), native.lines);
    assert.equal(await page.evaluate(() => window.testg.lastStatus), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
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
