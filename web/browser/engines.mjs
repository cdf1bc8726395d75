// The page's user-facing tests in each browser engine: Chromium and Firefox through
// puppeteer-core (the DevTools protocol and WebDriver BiDi), WebKit through WebKitGTK's
// WebDriver and Selenium's bindings (webdriver.mjs). A test asks for a tab and uses it as a person uses the
// page, the same steps in every engine:
//
//   tab.evaluate(fn, ...args)  runs fn in the page and resolves with its (awaited) value;
//   tab.keys(steps)            text typed key by key, { key: 'Enter' }, { chord: 'Control+KeyD' };
//   tab.click(selector), tab.focus(selector), tab.select(selector, value);
//   tab.paste(text, chord)     `text` copied to the clipboard, then the chord (Ctrl+V) in
//                              the page;
//   tab.download(selector, ending)  clicks and resolves with the file saved, { name, bytes },
//                              once the browser says that its download is complete;
//   tab.requests(), tab.errors()  what the page fetched, and its uncaught errors;
//   tab.reload({ offline }), tab.screenshot(path), tab.resize(width, height).
//
// The engine is TESTG_ENGINE (chromium, firefox or webkit; chromium by default); the
// browsers are found in TESTG_CHROMIUM, TESTG_FIREFOX, or on PATH (WebKitWebDriver and
// Xvfb on PATH).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';
import { By } from 'selenium-webdriver';
import { findProgram, launch as launchChromium, patience, until } from './launch.mjs';
import { evaluate, launchWebKit, pressKeys } from './webdriver.mjs';

export const engineName = process.env.TESTG_ENGINE ?? 'chromium';

// The downloads of a browser, as it reports them: each begins (with the name the page
// gave it) and ends, complete (with the path of the file saved) or not.
class Downloads {
  /** @type {{ name: string, resolve: (d: { name: string, path: string }) => void, reject: (e: Error) => void } | null} */
  #waiting = null;

  began(name) {
    if (this.#waiting !== null) this.#waiting.name = name;
  }

  ended(path, complete) {
    const waiting = this.#waiting;
    if (waiting === null) return;
    this.#waiting = null;
    if (complete && waiting.name !== '') waiting.resolve({ name: waiting.name, path });
    else waiting.reject(new Error(`the download of ${waiting.name || 'a file'} did not complete`));
  }

  // Runs `start` (a click that starts a download) and resolves with the download's name
  // and file once the browser says it is complete. A download that does not begin or end
  // within the browser's patience is a failure, saying which.
  async next(start, what) {
    const ended = new Promise((resolve, reject) => {
      this.#waiting = { name: '', resolve, reject };
    });
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => {
        const began = this.#waiting?.name ?? '';
        this.#waiting = null;
        reject(new Error(began === '' ? `no download began after ${what}` : `the download of ${began} did not end`));
      }, patience);
    });
    try {
      await start();
      return await Promise.race([ended, late]);
    } finally {
      clearTimeout(timer);
    }
  }
}

// Keys as puppeteer presses them; a chord's modifiers ('Control+Shift+KeyV') held down
// around its last key, which is pressed with `options`.
async function puppeteerKeys(page, steps, options = {}) {
  for (const step of steps) {
    if (typeof step === 'string') await page.keyboard.type(step);
    else if (step.chord) {
      const names = step.chord.split('+');
      const key = names.pop();
      for (const modifier of names) await page.keyboard.down(modifier);
      await page.keyboard.press(key, options);
      for (const modifier of names.reverse()) await page.keyboard.up(modifier);
    } else await page.keyboard.press(step.key === 'Space' ? ' ' : step.key); // BiDi knows the space as ' ' alone
  }
}

// Chooses `value` in the <select> at `selector`, as a person's choice reaches the page:
// an input and a change event.
function choose(selector, value) {
  const select = document.querySelector(selector);
  select.value = value;
  select.dispatchEvent(new Event('input', { bubbles: true }));
  select.dispatchEvent(new Event('change', { bubbles: true }));
}

// A page of its own that copies `text` at Ctrl+C: the clipboard written by the
// browser's own copy, as when a person copies a column from a spreadsheet.
const copyPage = 'data:text/html,<title>copy</title>';
function copyOnCtrlC(text) {
  document.addEventListener('copy', (event) => {
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });
}

// A request that stays with the page: the page itself, data it carries inline, or, for a
// page served over HTTP, its own folder's files.
function ownRequest(url, page) {
  if (url === page || url.startsWith('data:')) return true;
  return page.startsWith('http:') && new URL(url).origin === new URL(page).origin;
}

class PuppeteerTab {
  constructor(engine, page) {
    this.engine = engine;
    this.page = page;
    page.setDefaultTimeout(patience);
    this.seen = [];
    this.thrown = [];
  }

  async load(url) {
    const { page } = this;
    // Every request is recorded, and all but the page's own refused, so the page shows
    // what it does with no network.
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      this.seen.push(request.url());
      if (ownRequest(request.url(), url)) request.continue();
      else request.abort();
    });
    page.on('pageerror', (error) => this.thrown.push(String(error)));
    page.on('dialog', (dialog) => dialog.dismiss());
    await page.goto(url);
  }

  evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }
  keys(steps) { return puppeteerKeys(this.page, steps); }
  click(selector) { return this.page.click(selector); }
  focus(selector) { return this.page.focus(selector); }
  requests() { return Promise.resolve([...this.seen]); }
  errors() { return Promise.resolve([...this.thrown]); }
  screenshot(path) { return this.page.screenshot({ path }); }
  resize(width, height) { return this.page.setViewport({ width, height }); }
  close() { return this.page.close(); }

  // Chromium can also tell the page it is offline; elsewhere the host stopped is all.
  async reload({ offline = false } = {}) {
    if (offline && this.engine.name === 'chromium') await this.page.setOfflineMode(true);
    await this.page.reload();
  }

  select(selector, value) { return this.evaluate(choose, selector, value); }

  async paste(text, chord = 'Control+KeyV') {
    if (this.engine.name === 'chromium') {
      // Chromium's keys carry no editing commands of their own: the clipboard is written
      // by the page (allowed to a page served over HTTP, see open), and the chord given
      // the paste command.
      await this.evaluate((t) => navigator.clipboard.writeText(t), text);
      await puppeteerKeys(this.page, [{ chord }], { commands: ['Paste'] });
      return;
    }
    const other = await this.page.browser().newPage();
    other.setDefaultTimeout(patience);
    await other.goto(copyPage);
    await other.evaluate(copyOnCtrlC, text);
    await puppeteerKeys(other, [{ chord: 'Control+KeyC' }]);
    await other.close();
    await this.page.bringToFront();
    await this.keys([{ chord }]);
  }

  async download(selector, ending) {
    const { name, path } = await this.engine.downloads.next(() => this.click(selector), `a click on ${selector}`);
    if (!name.endsWith(ending)) throw new Error(`${selector} saved ${name}, not a file ending in ${ending}`);
    return { name, bytes: readFileSync(path) };
  }
}

class WebDriverTab {
  constructor(engine, driver) {
    this.engine = engine;
    this.driver = driver;
  }

  async load(url) {
    await this.driver.get(url);
    await this.watchErrors();
  }

  async reload() {
    await this.driver.navigate().refresh();
    await this.watchErrors();
  }

  watchErrors() {
    // The page's uncaught errors from here on. (Classic WebDriver runs no script before
    // the page's own: an error while loading shows as a page that never becomes ready.)
    return this.evaluate(() => {
      window.testgErrors = [];
      window.addEventListener('error', (e) => window.testgErrors.push(String(e.error ?? e.message)));
      window.addEventListener('unhandledrejection', (e) => window.testgErrors.push(String(e.reason)));
    });
  }

  evaluate(fn, ...args) { return evaluate(this.driver, fn, ...args); }

  keys(steps) {
    const presses = [];
    for (const step of steps) {
      if (typeof step === 'string') presses.push(...step);
      else if (step.chord) presses.push(step.chord.split('+'));
      else presses.push(step.key);
    }
    return pressKeys(this.driver, presses);
  }

  // WebDriver clicks at the middle of the part of the element in view, which may be a
  // sliver at the window's edge: first the element is brought wholly into view, as a
  // person scrolls to a button before clicking it.
  async click(selector) {
    const element = await this.driver.findElement(By.css(selector));
    await this.driver.executeScript('arguments[0].scrollIntoView({ block: "nearest", inline: "nearest" });', element);
    await element.click();
  }

  focus(selector) { return this.evaluate((s) => document.querySelector(s).focus(), selector); }

  select(selector, value) { return this.evaluate(choose, selector, value); }

  async paste(text, chord = 'Control+KeyV') {
    const { driver } = this;
    const page = await driver.getWindowHandle();
    await driver.switchTo().newWindow('tab');
    await driver.get(copyPage);
    await evaluate(driver, copyOnCtrlC, text);
    await pressKeys(driver, [['Control', 'c']]);
    await driver.close();
    await driver.switchTo().window(page);
    await this.keys([{ chord }]);
  }

  // The driver refuses nothing and reports no requests: what the page fetched is what its
  // resource timing lists, every load that was answered (one that found no host is not
  // listed; Chromium and Firefox record every request, see load above).
  requests() {
    return this.evaluate(() => [location.href, ...performance.getEntriesByType('resource').map((e) => e.name)]);
  }

  errors() { return this.evaluate(() => window.testgErrors); }

  async screenshot(path) { writeFileSync(path, Buffer.from(await this.driver.takeScreenshot(), 'base64')); }
  resize(width, height) { return this.driver.manage().window().setRect({ width, height }); }
  close() { return Promise.resolve(); }

  // MiniBrowser under WebDriver saves a session's first download and then no other, so
  // here the file is taken where the page hands it to the browser: the link it clicks,
  // with the file's name and the bytes behind its address.
  async download(selector, ending) {
    await this.evaluate(() => {
      const click = HTMLAnchorElement.prototype.click;
      window.testgSaved = null;
      HTMLAnchorElement.prototype.click = function saving() {
        HTMLAnchorElement.prototype.click = click;
        const name = this.download;
        window.testgSaved = fetch(this.href).then((r) => r.arrayBuffer()).then((b) => ({
          name, bytes: btoa(Array.from(new Uint8Array(b), (c) => String.fromCharCode(c)).join('')),
        }));
      };
    });
    await this.click(selector);
    const saved = await this.evaluate(() => window.testgSaved);
    if (saved === null) throw new Error(`no download began after a click on ${selector}`);
    if (!saved.name.endsWith(ending)) throw new Error(`${selector} saved ${saved.name}, not a file ending in ${ending}`);
    return { name: saved.name, bytes: Buffer.from(saved.bytes, 'base64') };
  }
}

// Drops the cycles a page kept in this origin's storage; true when there were any.
function dropKeptRecord() {
  try {
    const kept = Object.keys(localStorage).filter((key) => /^testg\.(kept|since) /.test(key));
    for (const key of kept) localStorage.removeItem(key);
    return kept.length > 0;
  } catch {
    return false;
  }
}

// Starts the engine `name`; resolves with { name, version, open(url), close() }. Files
// the browser downloads go to a folder of its own, removed on close.
export async function startEngine(name = engineName) {
  const folder = mkdtempSync(join(tmpdir(), `testg-${name}-downloads-`));
  const engine = { name, downloads: new Downloads() };
  let closeBrowser;
  let open;
  if (name === 'chromium') {
    let browser;
    ({ browser, close: closeBrowser } = await launchChromium());
    // Set once for the whole browser, by a session that lasts as long as it: each file
    // is saved under a name of its own (its download's id), so no download can take the
    // place of another's file, and the browser reports when each is complete.
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: folder, eventsEnabled: true });
    cdp.on('Browser.downloadWillBegin', ({ suggestedFilename }) => engine.downloads.began(suggestedFilename));
    cdp.on('Browser.downloadProgress', ({ guid, state }) => {
      if (state !== 'inProgress') engine.downloads.ended(join(folder, guid), state === 'completed');
    });
    engine.version = await browser.version();
    open = async (url) => {
      const page = await browser.newPage();
      if (url.startsWith('http:')) {
        await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
          ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
      }
      return new PuppeteerTab(engine, page);
    };
  } else if (name === 'firefox') {
    const browser = await puppeteer.launch({
      browser: 'firefox', headless: true, timeout: patience,
      executablePath: findProgram('TESTG_FIREFOX', ['firefox-esr', 'firefox'], 'install it (Debian: firefox-esr) or set TESTG_FIREFOX'),
      extraPrefsFirefox: {
        'browser.download.dir': folder, 'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true, 'browser.download.always_ask_before_handling_new_types': false,
      },
    });
    closeBrowser = () => browser.close();
    // WebDriver BiDi's own events of a download, to which puppeteer subscribes.
    const { connection } = /** @type {any} */ (browser);
    connection.on('browsingContext.downloadWillBegin', ({ suggestedFilename }) => engine.downloads.began(suggestedFilename));
    connection.on('browsingContext.downloadEnd', ({ status, filepath }) => engine.downloads.ended(filepath, status === 'complete'));
    engine.version = await browser.version();
    open = async () => new PuppeteerTab(engine, await browser.newPage());
  } else if (name === 'webkit') {
    // MiniBrowser's home is the engine's own folder, for what it keeps there.
    const webkit = await launchWebKit({ HOME: folder });
    engine.version = `WebKitGTK ${webkit.version}`;
    closeBrowser = webkit.close;
    open = async () => new WebDriverTab(engine, webkit.driver);
  } else {
    throw new Error(`no engine ${name}: chromium, firefox or webkit`);
  }
  let current = null;
  // One tab at a time: opening a page closes the one before.
  engine.open = async (url) => {
    await current?.close();
    current = await open(url);
    await current.load(url);
    // The page keeps its record in the browser's storage: a test's page starts with none
    // that an earlier test's page left.
    if (await current.evaluate(dropKeptRecord)) {
      await current.reload();
      await until(current, () => window.testg !== undefined, 'the page reloaded without kept cycles');
    }
    return current;
  };
  engine.close = async () => {
    await closeBrowser();
    rmSync(folder, { recursive: true, force: true });
  };
  return engine;
}

// A tab of Chromium's over a page that puppeteer opened: for the tests that go on to
// what only Chromium's automation does (device emulation, its own protocol).
export const tabOf = (page) => new PuppeteerTab({ name: 'chromium' }, page);

// One engine for a test file's tests: started before the first and closed after the last,
// unless `skip` says that they do not run. Returns the function that gives it.
export function engineForTests(skip) {
  let started = null;
  before(async () => {
    if (skip) return;
    started = await startEngine();
    console.log(`${engineName}: ${started.version}`);
  });
  after(async () => started?.close());
  return () => {
    if (started === null) throw new Error('the engine is not started');
    return started;
  };
}
