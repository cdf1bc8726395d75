// WebKit for the page's tests: WebKitGTK's WebDriver service (WebKitWebDriver, which
// starts its MiniBrowser) on an X display of its own (Xvfb), spoken to in classic
// WebDriver over HTTP: a session, a navigation, scripts, key actions, element clicks and
// screenshots are all the tests ask of it.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

// A free TCP port on the loopback interface, for the driver to listen on.
const freePort = () => new Promise((resolve, reject) => {
  const server = createServer();
  server.on('error', reject);
  server.listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

// Xvfb on the first free display; resolves with the display's name (":1") once the
// server is ready, which it says by writing the number to the descriptor it is given.
function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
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

// The W3C names of the keys that are not characters, by the names the tests use.
const keyCodes = {
  Enter: '\uE007', Backspace: '\uE003', Tab: '\uE004', Escape: '\uE00C', Space: ' ',
  End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Delete: '\uE017', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Meta: '\uE03D',
};

// A key as WebDriver types it: 'KeyD' and 'Digit6' are the characters d and 6.
export function webDriverKey(name) {
  if (keyCodes[name]) return keyCodes[name];
  const character = /^(?:Key|Digit)(.)$/.exec(name);
  if (character) return character[1].toLowerCase();
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
}

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverSession {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  // One command: `path` below the session, a JSON body for POST; resolves with the
  // answer's value or rejects with the driver's error.
  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    return value;
  }

  navigate(url) { return this.command('POST', '/url', { url }); }

  // Runs `fn` in the page with `args` (JSON values) and resolves with what it returns or
  // resolves to; an exception in the page rejects, with the page's message.
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn})(...Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ value: value === undefined ? null : value }),
          (error) => done({ error: String(error && error.stack || error) }));`;
    const result = await this.command('POST', '/execute/async', { script, args });
    if (result.error) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }

  // Key actions: each entry a key name, pressed and released, or a chord: modifiers
  // held down around a key ([...modifiers, key]).
  keys(presses) {
    const actions = [];
    for (const press of presses) {
      if (Array.isArray(press)) {
        const names = press.map(webDriverKey);
        const key = names.pop();
        actions.push(...names.map((value) => ({ type: 'keyDown', value })), { type: 'keyDown', value: key },
          { type: 'keyUp', value: key }, ...names.reverse().map((value) => ({ type: 'keyUp', value })));
      } else {
        const key = webDriverKey(press);
        actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
      }
    }
    return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  async click(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    await this.command('POST', `/element/${found[elementKey]}/click`, {});
  }

  async screenshot() { return Buffer.from(await this.command('GET', '/screenshot'), 'base64'); }

  setWindowSize(width, height) { return this.command('POST', '/window/rect', { width, height }); }

  close() { return this.command('DELETE', ''); }
}

// Starts Xvfb and WebKitWebDriver, the driver with `env` added to its environment, and
// opens a session; `close` ends all three.
export async function launchWebKit(env = {}) {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, ...env, DISPLAY: xvfb.display },
  });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => {
    driver.kill();
    xvfb.process.kill();
  };
  try {
    const deadline = Date.now() + 10000;
    for (;;) {
      try {
        if ((await (await fetch(`${base}/status`)).json()).value?.ready) break;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
      await new Promise((r) => setTimeout(r, 50));
    }
    const response = await fetch(`${base}/session`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { args: ['--automation'] }, unhandledPromptBehavior: 'dismiss',
      } } }),
    });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`no WebKit session: ${value?.message}`);
    const session = new WebDriverSession(base, value.sessionId);
    const close = async () => {
      await session.close().catch(() => {});
      stop();
    };
    return { session, close, version: value.capabilities.browserVersion };
  } catch (error) {
    stop();
    throw error;
  }
}
