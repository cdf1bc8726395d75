// WebKit for the page's tests: WebKitGTK's WebDriver service (WebKitWebDriver, which
// starts its MiniBrowser) on an X display of its own (Xvfb), driven through Selenium's
// JavaScript bindings (selenium-webdriver), which start the service and speak to it.
import { spawn } from 'node:child_process';
import { Key, WebDriver } from 'selenium-webdriver';
import http from 'selenium-webdriver/http/index.js';
import remote from 'selenium-webdriver/remote/index.js';
import { findProgram, patience } from './launch.mjs';

// Xvfb on the first free display; resolves with the display's name (":1") once the
// server is ready, which it says by writing the number to the descriptor it is given.
function startXvfb() {
  const xvfb = spawn(findProgram(null, ['Xvfb'], 'install it (Debian: xvfb)'),
    ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  xvfb.stderr.on('data', (d) => { log += d; });
  return new Promise((resolve, reject) => {
    let number = '';
    xvfb.stdio[3].on('data', (d) => {
      number += d;
      if (number.includes('\n')) resolve({ process: xvfb, display: `:${number.trim()}` });
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
  });
}

// The keys that are not characters, by the names the tests use.
const keyCodes = {
  Enter: Key.ENTER, Backspace: Key.BACK_SPACE, Tab: Key.TAB, Escape: Key.ESCAPE, Space: ' ',
  End: Key.END, Home: Key.HOME, ArrowLeft: Key.ARROW_LEFT, ArrowUp: Key.ARROW_UP, ArrowRight: Key.ARROW_RIGHT,
  ArrowDown: Key.ARROW_DOWN, Delete: Key.DELETE, Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META,
};

// A key as WebDriver types it: 'KeyD' and 'Digit6' are the characters d and 6.
function webDriverKey(name) {
  if (keyCodes[name]) return keyCodes[name];
  const character = /^(?:Key|Digit)(.)$/.exec(name);
  if (character) return character[1].toLowerCase();
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
}

// Presses keys in the page: each entry a key name, pressed and released, or a chord:
// modifiers held down around a key ([...modifiers, key]).
export function pressKeys(driver, presses) {
  const actions = driver.actions({ async: true });
  for (const press of presses) {
    const names = (Array.isArray(press) ? press : [press]).map(webDriverKey);
    const key = names.pop();
    for (const modifier of names) actions.keyDown(modifier);
    actions.keyDown(key).keyUp(key);
    for (const modifier of names.reverse()) actions.keyUp(modifier);
  }
  return actions.perform();
}

// Runs `fn` in the page with `args` (JSON values) and resolves with what it returns or
// resolves to; an exception in the page rejects, with the page's message.
export async function evaluate(driver, fn, ...args) {
  const script = `const done = arguments[arguments.length - 1];
    Promise.resolve().then(() => (${fn})(...Array.prototype.slice.call(arguments, 0, -1)))
      .then((value) => done({ value: value === undefined ? null : value }),
        (error) => done({ error: String(error && error.stack || error) }));`;
  const result = await driver.executeAsyncScript(script, ...args);
  if (result.error) throw new Error(`in the page: ${result.error}`);
  return result.value;
}

// Starts Xvfb and WebKitWebDriver, the driver with `env` added to its environment, and
// opens a session; resolves with { driver, version, close }, where `close` ends all three.
export async function launchWebKit(env = {}) {
  const xvfb = await startXvfb();
  let service = null;
  try {
    service = new remote.DriverService.Builder(findProgram(null, ['WebKitWebDriver'], 'install it (Debian: webkit2gtk-driver)'))
      .setHostname('127.0.0.1').addArguments('--host=127.0.0.1')
      .setEnvironment({ ...process.env, ...env, DISPLAY: xvfb.display })
      .setStdio(['ignore', 'ignore', 'inherit'])
      .build();
    const url = await service.start(patience);
    const driver = WebDriver.createSession(new http.Executor(new http.HttpClient(url)), {
      'webkitgtk:browserOptions': { args: ['--automation'] }, unhandledPromptBehavior: 'dismiss',
    });
    const capabilities = await driver.getCapabilities();
    // A script that waits for the page (evaluate) may take as long as any other wait.
    await driver.manage().setTimeouts({ script: patience, pageLoad: patience });
    const running = service;
    const close = async () => {
      await driver.quit().catch(() => {});
      await running.kill();
      xvfb.process.kill();
    };
    return { driver, close, version: capabilities.get('browserVersion') };
  } catch (error) {
    await service?.kill();
    xvfb.process.kill();
    throw error;
  }
}
