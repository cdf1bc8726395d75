// Headless Chromium for the page's tests and benchmark, driven with puppeteer-core.
//
// The browser is found in TESTG_CHROMIUM or on PATH. It runs with a fresh profile and
// with its own background traffic turned off; --no-sandbox only when running as root,
// where Chromium does not start otherwise.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

// How long a wait for the browser, or for what the page shows, may take before it counts
// as a failure: long enough for a machine busy with other work, where a step that takes
// milliseconds alone can take seconds.
export const patience = 60000;

// A program to run: the path in the environment variable `variable` when it is set, else
// the first of `names` found on PATH; `hint` says where to get it.
export function findProgram(variable, names, hint) {
  if (variable !== null && process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of names) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  throw new Error(`no ${names[0]} found: ${hint}`);
}

// `profile`: a profile folder of the caller's, kept after the browser closes (a browser
// reopened on it finds what the page stored); by default a fresh one, removed.
export async function launch({ profile = '' } = {}) {
  const own = profile === '';
  if (own) profile = mkdtempSync(join(tmpdir(), 'testg-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const executablePath = findProgram('TESTG_CHROMIUM', ['chromium', 'chromium-browser', 'google-chrome', 'chrome'],
    'install it (Debian: chromium) or set TESTG_CHROMIUM');
  const browser = await puppeteer.launch({ executablePath, headless: true, args, timeout: patience });
  const close = async () => {
    await browser.close();
    if (own) rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// One browser for a test file's tests: launched before the first and closed after the
// last, unless `skip` says that they do not run. Returns the function that gives it.
export function browserForTests(skip) {
  let launched = null;
  before(async () => {
    if (!skip) launched = await launch();
  });
  after(async () => launched?.close());
  return () => {
    if (launched === null) throw new Error('the browser is not launched');
    return launched.browser;
  };
}

// Opens `url` in a new tab, at `viewport` (puppeteer's, set before the page loads) when
// given. Every request the tab makes is recorded and all but the page's own are refused,
// so the page shows what it does offline. The tab has a browser context of its own: the
// page keeps its record in the browser's storage, and a tab finds none of another's.
export async function openPage(browser, url, viewport = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  page.once('close', () => context.close().catch(() => {}));
  if (viewport !== null) await page.setViewport(viewport);
  const requests = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    requests.push(request.url());
    if (request.url() === url) request.continue();
    else request.abort();
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  return { page, requests, errors };
}

// Waits until `check` (run in the page with `args`) is true, for at most `patience`.
export async function until(page, check, what, ...args) {
  const deadline = Date.now() + patience;
  while (!(await page.evaluate(check, ...args))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Resolves once the page has painted three more frames: a resize is dispatched at a frame,
// the page fits the terminal at the next, and the frame after it shows the fitted layout.
export const settled = (page) => page.evaluate(() => new Promise((resolve) => {
  let frames = 3;
  const next = () => (--frames > 0 ? requestAnimationFrame(next) : resolve());
  requestAnimationFrame(next);
}));
