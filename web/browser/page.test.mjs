// The page in headless Chromium, used as a person uses it: keys and a paste, the
// screen's text read back, and the screen compared with what build/testg shows at a
// pseudo-terminal for the same keys.
//
// TESTG_PAGE names testg.html and TESTG_NATIVE the native program (scripts/web-check
// sets both); without them these tests are skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, openPage, settled, until } from './launch.mjs';
import { visibleLines } from '../src/screen-lines.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pagePath = process.env.TESTG_PAGE;
const nativePath = process.env.TESTG_NATIVE;
const skip = pagePath && nativePath ? false : 'TESTG_PAGE and TESTG_NATIVE are not both set';
const url = pagePath ? pathToFileURL(resolve(pagePath)).href : '';

const road = ['10.02', '10.05', '9.98', '10.01', '10.5', '9.99'];
const sizePrompt = 'DIGITARE LA TAGLIA DEL CAMPIONE....';
const observationPrompt = 'DELLE OSSERVAZIONI....';
const levelPrompt = 'TEST (0.01 OPPURE 0.05)....';
const closingPrompt = '                  0......PER USCIRE';
const roadMean = '               MEDIA...........M =       10.091666666666670';

let browser = null;
let closeBrowser = null;
before(async () => {
  if (skip) return;
  ({ browser, close: closeBrowser } = await launch());
});
after(async () => closeBrowser?.());

// The native program at a pseudo-terminal: each step waits for its text, then types.
function atPseudoTerminal(steps) {
  const result = JSON.parse(execFileSync(join(here, 'pty-session.py'), [nativePath], {
    input: JSON.stringify(steps.map(([text, keys]) => [`${text}\n`, keys])),
  }).toString());
  return { status: result.status, lines: visibleLines(result.screen) };
}

const screen = (page) => page.evaluate(() => window.testg.screenLines());

// The screen without the page's status line, as far as the program wrote on it.
const programLines = (lines) => visibleLines(lines.slice(0, -1).join('\n'));

// Waits until the program reads with `prompt` as the last line before the cursor's.
async function waitForPrompt(page, prompt) {
  await until(page, (p) => window.testg.reading() &&
    window.testg.screenLines().then((lines) => lines.at(-1) === p), `the prompt ${prompt}`, prompt);
}

// A key or key chord as puppeteer names them ('Enter', 'Control+KeyD'), or text typed
// key by key.
async function keys(page, steps) {
  for (const step of steps) {
    if (typeof step === 'string') await page.keyboard.type(step);
    else if (step.chord) {
      const [modifier, key] = step.chord.split('+');
      await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      await page.keyboard.up(modifier);
    } else await page.keyboard.press(step.key);
  }
}
const enter = { key: 'Enter' };

// The page's steps: a prompt, then what is typed there.
async function drive(page, steps) {
  for (const [prompt, typed] of steps) {
    await waitForPrompt(page, prompt);
    await keys(page, typed);
  }
}

async function runEnded(page, runs = 1) {
  await until(page, (n) => window.testg.runs >= n, 'the end of the run', runs);
  const lines = await screen(page);
  return { lines, status: await page.evaluate(() => window.testg.lastStatus) };
}

async function open(at = url) {
  const opened = await openPage(browser, at);
  opened.page.on('dialog', (d) => d.dismiss());
  // The page's script runs once the page has unpacked it.
  await opened.page.waitForFunction(() => window.testg !== undefined, { timeout: 10000 });
  return opened;
}

// The page made no request but for itself.
function offline(requests, at = url) {
  assert.deepEqual([...new Set(requests)], [at]);
}

const roadSteps = (observations) => [
  [sizePrompt, ['6', enter]],
  [observationPrompt, observations],
  [levelPrompt, ['0.05', enter]],
  [closingPrompt, ['0', enter]],
];
const typedRoad = road.flatMap((v) => [v, enter]);

test('the road typed key by key: the screen of a pseudo-terminal, then the status line', { skip }, async () => {
  const { page, requests, errors } = await open();
  await drive(page, roadSteps(typedRoad));
  const { lines, status } = await runEnded(page);
  const native = atPseudoTerminal([
    [sizePrompt, '6\r'], [observationPrompt, road.map((v) => `${v}\r`).join('')],
    [levelPrompt, '0.05\r'], [closingPrompt, '0\r'],
  ]);
  assert.equal(native.status, 0);
  assert.deepEqual(programLines(lines), native.lines);
  assert.equal(lines.at(-1), '--- exit status 0: Enter new run, S save ---');
  assert.equal(status, 0);
  assert.deepEqual(errors, []);
  offline(requests);
});

test('typos fixed with Backspace and with Left and Right are read as corrected', { skip }, async () => {
  const { page, requests } = await open();
  const observations = [
    '10.03', { key: 'Backspace' }, '2', enter,                          // 10.02
    '1005', { key: 'ArrowLeft' }, { key: 'ArrowLeft' }, '.', enter,      // 10.05
    '98', { key: 'ArrowLeft' }, { key: 'ArrowLeft' }, '9.', { key: 'ArrowRight' },
    { key: 'ArrowRight' }, enter,                                        // 9.98
    '10.1', { key: 'Home' }, { key: 'Delete' }, '1', { key: 'End' }, '01', { key: 'ArrowLeft' },
    { key: 'ArrowLeft' }, { key: 'ArrowLeft' }, { key: 'Delete' }, enter, // 10.01
    '10.5', enter, '9.99', enter,
  ];
  await drive(page, roadSteps(observations));
  const { lines, status } = await runEnded(page);
  assert.equal(status, 0);
  const shown = lines.indexOf(observationPrompt);
  assert.deepEqual(lines.slice(shown + 1, shown + 7), road);
  assert.ok(lines.includes(roadMean), 'the mean of the corrected values');
  offline(requests);
});

test('Ctrl-D at the size prompt: the end-of-input report in the error colour, status 1', { skip }, async () => {
  const { page, requests } = await open();
  await drive(page, [[sizePrompt, [{ chord: 'Control+KeyD' }]]]);
  const { lines, status } = await runEnded(page);
  const native = atPseudoTerminal([[sizePrompt, '\x04']]);
  assert.equal(status, 1);
  assert.equal(native.status, 1);
  assert.deepEqual(programLines(lines), native.lines);
  assert.deepEqual(programLines(lines).slice(-3), ['', 'run-time error F6501: READ(CON)', '- end of file encountered']);
  // Every character of the report in the error colour; the prompt in the default one.
  const colours = await page.evaluate((texts) => {
    const buffer = window.testg.terminal.buffer.active;
    const colourOf = (text) => {
      for (let y = 0; y < buffer.length; y++) {
        const line = buffer.getLine(y);
        if (line.translateToString(true) !== text) continue;
        const seen = new Set();
        for (let x = 0; x < text.length; x++) {
          const cell = line.getCell(x);
          seen.add(cell.isFgDefault() ? 'default' : cell.isFgPalette() ? `palette ${cell.getFgColor()}` : 'other');
        }
        return [...seen];
      }
      return null;
    };
    return texts.map(colourOf);
  }, ['run-time error F6501: READ(CON)', '- end of file encountered', sizePrompt]);
  assert.deepEqual(colours, [['palette 9'], ['palette 9'], ['default']]);
  offline(requests);
});

test('a 140-character line: the terminal buffer overflow report, as at a pseudo-terminal', { skip }, async () => {
  const { page, requests } = await open();
  const long = '1234567890'.repeat(14);
  await drive(page, [[sizePrompt, [long, enter]]]);
  const { lines, status } = await runEnded(page);
  const native = atPseudoTerminal([[sizePrompt, `${long}\r`]]);
  assert.equal(native.status, 1);
  assert.equal(status, 1);
  assert.deepEqual(programLines(lines), native.lines);
  assert.deepEqual(programLines(lines).slice(-4), [long, '', 'run-time error F6407: READ(CON)', '- terminal buffer overflow']);
  offline(requests);
});

test('at a desktop\'s width the header stays one row with a long line quoted; the status is the run\'s again once a line is sent', { skip }, async () => {
  const { page } = await open();
  await page.setViewport({ width: 1280, height: 900 });
  await settled(page);
  const header = () => page.evaluate(() => {
    const status = document.getElementById('status');
    return { height: document.querySelector('header').getBoundingClientRect().height, text: status.textContent, title: status.title };
  });
  const running = await header();
  const long = `10.0${'x'.repeat(136)}`;
  await drive(page, [[sizePrompt, ['6', enter]], [observationPrompt, ['10.02', enter, long, enter]]]);
  await runEnded(page);
  await settled(page);
  const failed = await header();
  assert.equal(failed.height, running.height, `one row: ${JSON.stringify(failed)}`);
  assert.ok(failed.text.includes(`"${long.slice(0, 23)}…"`), failed.text);
  assert.ok(failed.title.includes(`"${long}"`), failed.title);
  // Try again: the status says so, with the line cut, until the next line is sent.
  await keys(page, ['r']);
  await until(page, () => window.testg.reading() && window.testg.typedLines().length === 2, 'the accepted lines typed in again');
  const retrying = await header();
  assert.match(retrying.text, /^accepted lines typed in again; the line that failed was "10\.0x+…"/);
  assert.equal(retrying.height, running.height);
  await keys(page, ['10.05', enter]);
  await until(page, () => window.testg.typedLines().length === 3, '10.05 sent');
  assert.equal((await header()).text, running.text);
});

test('a column of observations pasted at once is read line by line, as typed', { skip }, async () => {
  const typed = await open();
  await drive(typed.page, roadSteps(typedRoad));
  const typedScreen = (await runEnded(typed.page)).lines;

  const { page, requests } = await open();
  const paste = async () => page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector('#terminal textarea').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, `${road.join('\n')}\n`);
  await drive(page, [[sizePrompt, ['6', enter]]]);
  await waitForPrompt(page, observationPrompt);
  await paste();
  await drive(page, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(page);
  assert.equal(status, 0);
  assert.deepEqual(lines, typedScreen);
  offline(requests);
});

test('the saved session equals the screen; a new run starts on a clean screen', { skip }, async () => {
  const { page, requests } = await open();
  const downloads = mkdtempSync(join(tmpdir(), 'testg-downloads-'));
  try {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await drive(page, roadSteps(typedRoad));
    const { lines } = await runEnded(page);
    await page.click('#save');
    const deadline = Date.now() + 10000;
    let saved = [];
    while ((saved = readdirSync(downloads).filter((n) => n.endsWith('.txt'))).length === 0) {
      if (Date.now() > deadline) throw new Error('no file was saved');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.match(saved[0], /^testg-\d{4}-\d{2}-\d{2}-\d{6}\.txt$/);
    const text = readFileSync(join(downloads, saved[0]), 'utf8');
    assert.deepEqual(visibleLines(text), lines);
    assert.ok(text.includes(`${closingPrompt}\r\n`), 'lines end with CR LF');

    await page.focus('#terminal textarea');
    await keys(page, [enter]);
    await waitForPrompt(page, sizePrompt);
    const fresh = await screen(page);
    assert.deepEqual(fresh, lines.slice(0, lines.indexOf(sizePrompt) + 1));
    assert.equal(await page.evaluate(() => window.testg.terminal.buffer.active.baseY), 0, 'no scrollback');
  } finally {
    rmSync(downloads, { recursive: true, force: true });
  }
  offline(requests);
});

test('Ctrl-C ends the run as an interrupt: ^C, then the status line', { skip }, async () => {
  const { page, requests } = await open();
  await drive(page, [[sizePrompt, ['6', enter]], [observationPrompt, ['10.0', { chord: 'Control+KeyC' }]]]);
  const { lines, status } = await runEnded(page);
  assert.equal(status, null);
  assert.deepEqual(lines.slice(-2, -1), ['10.0^C']);
  assert.equal(lines.at(-1), '--- interrupted (Ctrl-C): Enter new run, S save ---');
  offline(requests);
});

test('served by a plain static web server on this machine, the page runs the same', { skip }, async () => {
  const file = readFileSync(pagePath);
  const server = createServer((request, response) => {
    if (request.url === '/testg.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(file);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const served = `http://127.0.0.1:${server.address().port}/testg.html`;
  try {
    const fromDisk = await open();
    await drive(fromDisk.page, roadSteps(typedRoad));
    const expected = (await runEnded(fromDisk.page)).lines;
    const { page, requests } = await open(served);
    await drive(page, roadSteps(typedRoad));
    const { lines, status } = await runEnded(page);
    assert.equal(status, 0);
    assert.deepEqual(lines, expected);
    offline(requests, served);
  } finally {
    server.close();
  }
});

// Where the screenshots of the layout tests go (scripts/web-check keeps them in the wasm
// build folder).
const shots = process.env.TESTG_SCREENSHOTS ?? mkdtempSync(join(tmpdir(), 'testg-screens-'));

// The prompt's text, the typed text and the cursor as the page paints them, and the
// visual viewport, from the DOM's geometry. Returns the boxes that lie outside it.
async function outOfView(page, prompt, typed) {
  return page.evaluate((promptText, typedText) => {
    const v = window.visualViewport;
    const view = { left: v.offsetLeft, top: v.offsetTop, right: v.offsetLeft + v.width, bottom: v.offsetTop + v.height };
    const rows = [...document.querySelectorAll('#terminal .xterm-rows > div')];
    const textBox = (text) => {
      const row = rows.findLast((r) => r.textContent.trimEnd() === text);
      if (!row) return null;
      const range = document.createRange();
      range.selectNodeContents(row);
      const box = range.getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.left + box.width, bottom: box.top + box.height };
    };
    const cursor = document.querySelector('#terminal .xterm-cursor')?.getBoundingClientRect();
    const screen = window.testg.terminal.element.getBoundingClientRect();
    const boxes = {
      prompt: textBox(promptText),
      typed: textBox(typedText),
      cursor: cursor && { left: cursor.left, top: cursor.top, right: cursor.right, bottom: cursor.bottom },
      columns: { left: screen.left, top: screen.top, right: screen.right, bottom: screen.top + 1 },
      rows: { left: view.left, top: screen.top, right: view.left + 1, bottom: screen.bottom },
    };
    const out = {};
    for (const [name, box] of Object.entries(boxes)) {
      const inside = box && box.left >= view.left - 0.5 && box.right <= view.right + 0.5 &&
        box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5;
      if (!inside) out[name] = box;
    }
    return { out, view, font: window.testg.terminal.options.fontSize, rows: window.testg.terminal.rows };
  }, prompt, typed);
}

const viewports = [
  { name: 'phone-390x844', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: 'phone-landscape-844x390', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { name: 'window-600x900', width: 600, height: 900 },
  { name: 'desktop-1280x900', width: 1280, height: 900 },
  // Narrower than 80 columns at the smallest font: the terminal scrolls sideways.
  { name: 'small-phone-320x568', width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true, scrolls: true },
];

test('a page whose script cannot be unpacked says so in its status, in both languages', { skip }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'testg-broken-'));
  try {
    const broken = join(folder, 'testg.html');
    const html = readFileSync(pagePath, 'utf8');
    const packed = /const TESTG_SCRIPT_GZIP = "[^"]*";/;
    assert.match(html, packed);
    writeFileSync(broken, html.replace(packed, `const TESTG_SCRIPT_GZIP = "${Buffer.from('not gzip').toString('base64')}";`));
    const at = pathToFileURL(broken).href;
    const { page } = await openPage(browser, at);
    await until(page, () => document.getElementById('status').textContent !== '', 'a status');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Questo browser non può eseguire la pagina \/ this browser cannot run the page \(.+\)\.$/);
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('at every size the 80 columns, the prompt, the typed value and the cursor are in view', { skip }, async () => {
  for (const viewport of viewports) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto(url);
    await page.waitForFunction(() => window.testg !== undefined);
    await waitForPrompt(page, sizePrompt);
    if (viewport.hasTouch) {
      // A tap on the terminal gives it the focus, which brings up an on-screen keyboard.
      await page.evaluate(() => document.activeElement.blur());
      await page.tap('#terminal');
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#terminal textarea')), true,
        `${viewport.name}: focus after a tap`);
    }
    await keys(page, ['6', enter]);
    await waitForPrompt(page, observationPrompt);
    await keys(page, ['10.02', enter, '10.0']);
    await screen(page);
    await new Promise((r) => setTimeout(r, 100));
    await settled(page);
    const seen = await outOfView(page, observationPrompt, '10.0');
    console.log(`${viewport.name}: font ${seen.font} px, ${seen.rows} rows`);
    await page.screenshot({ path: join(shots, `${viewport.name}.png`) });
    if (viewport.scrolls) {
      assert.ok(seen.out.columns, `${viewport.name}: wider than the screen`);
      delete seen.out.columns;
      assert.equal(await page.evaluate(() => {
        const box = document.getElementById('terminal');
        return box.scrollWidth > box.clientWidth && document.documentElement.scrollWidth <= window.innerWidth;
      }), true, `${viewport.name}: the terminal scrolls, not the page`);
    }
    assert.deepEqual(seen.out, {}, `${viewport.name}: out of the visual viewport`);
    if (viewport.isMobile) {
      // An on-screen keyboard takes the lower half: the rows follow, the line stays in view.
      await page.setViewport({ ...viewport, height: Math.round(viewport.height / 2) });
      await new Promise((r) => setTimeout(r, 200));
      await settled(page);
      const withKeyboard = await outOfView(page, observationPrompt, '10.0');
      if (viewport.scrolls) delete withKeyboard.out.columns;
      await page.screenshot({ path: join(shots, `${viewport.name}-keyboard.png`) });
      assert.deepEqual(withKeyboard.out, {}, `${viewport.name} with a keyboard: out of the visual viewport`);
    }
    // The hint of a held line, in view beside the line.
    await keys(page, [{ chord: 'Control+KeyU' }, '10,05', enter]);
    await until(page, () => !document.getElementById('hint').hidden, 'the hint');
    await new Promise((r) => setTimeout(r, 150));
    await settled(page);
    const withHint = await outOfView(page, observationPrompt, '10,05');
    if (viewport.scrolls) delete withHint.out.columns;
    const hintBox = await page.evaluate(() => {
      const b = document.getElementById('hint').getBoundingClientRect();
      return b.top >= 0 && b.bottom <= window.visualViewport.height && b.right <= window.visualViewport.width + 0.5;
    });
    await page.screenshot({ path: join(shots, `${viewport.name}-hint.png`) });
    assert.deepEqual(withHint.out, {}, `${viewport.name} with the hint: out of the visual viewport`);
    assert.ok(hintBox, `${viewport.name}: the hint in view`);
    if (viewport.name === 'phone-390x844') {
      await page.evaluate(() => { document.getElementById('help').open = true; });
      await page.screenshot({ path: join(shots, `${viewport.name}-help.png`) });
      await page.evaluate(() => { document.getElementById('help').open = false; });
      await page.evaluate(() => document.getElementById('paste-column').click());
      await page.type('#paste-text', '10,02\n10,05\n9,98\n');
      await page.click('#paste-commas');
      await page.screenshot({ path: join(shots, `${viewport.name}-paste.png`) });
    }
    await page.close();
  }
  console.log(`screenshots in ${shots}`);
});

test('a storm of resizes: the page answers and the screen is the same', { skip }, async () => {
  const { page } = await open();
  await drive(page, [[sizePrompt, ['6', enter]]]);
  await waitForPrompt(page, observationPrompt);
  const before = await screen(page);
  for (let i = 0; i < 40; i++) {
    await page.setViewport({ width: 300 + ((i * 97) % 1100), height: 250 + ((i * 61) % 800) });
  }
  await page.setViewport({ width: 1280, height: 900 });
  await keys(page, typedRoad);
  await drive(page, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(page);
  assert.equal(status, 0);
  assert.deepEqual(lines.slice(0, before.length), before);
  assert.ok(lines.includes(roadMean));
});

// The page served over HTTP, where the browser lets a test write the clipboard.
async function served(run) {
  const file = readFileSync(pagePath);
  const server = createServer((request, response) => {
    response.writeHead(request.url === '/testg.html' ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(request.url === '/testg.html' ? file : '');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const at = `http://127.0.0.1:${server.address().port}/testg.html`;
  try {
    await browser.defaultBrowserContext().overridePermissions(new URL(at).origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await run(at);
  } finally {
    server.close();
  }
}

async function typedRoadScreen() {
  const typed = await open();
  await drive(typed.page, roadSteps(typedRoad));
  return (await runEnded(typed.page)).lines;
}

test('Ctrl+V pastes a copied column, read line by line as typed', { skip }, async () => {
  const expected = await typedRoadScreen();
  await served(async (at) => {
    const { page } = await open(at);
    await drive(page, [[sizePrompt, ['6', enter]]]);
    await waitForPrompt(page, observationPrompt);
    await page.evaluate((text) => navigator.clipboard.writeText(text), `${road.join('\r\n')}\r\n`);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', { commands: ['Paste'] });
    await page.keyboard.up('Control');
    await drive(page, roadSteps([]).slice(2));
    const { lines, status } = await runEnded(page);
    assert.equal(status, 0);
    assert.deepEqual(lines, expected);
  });
});

// The lines that the page holds back at the first Enter, each with its hint and, where
// it is not the line itself, the keys that type it (Ctrl+I types a TAB; Tab alone moves
// to the page's controls). An open parenthesis or apostrophe last: the program reads on
// over the following lines.
const tab = { chord: 'Control+KeyI' };
const held = [
  ['10,02', /would be read as 10\b.*Type 10\.02\./],
  ['-0,5', /would be read as 0\b.*Type -0\.5\./],
  ['1.234,56', /would be read as 1\.234\b.*Type 1234\.56\./],
  ['1 234,56', /would be read as 1\b.*Type 1234\.56\./],
  ['- 10.5', /read as 0.*\(-10\.5\)/],
  ['--5', /read as 0.*\(-5\)/],
  ['+-5', /read as 0.*\(-5\)/],
  ['-+10', /read as 0/],
  ['1 123.45', /2 values on one line, of which the program would read only the first, 1\b/],
  ['1\t123.45', /2 values on one line, of which the program would read only the first, 1\b/, ['1', tab, '123.45']],
  ['(10.02', /parenthesis/],
  ["'10.02", /apostrophe/],
];

test('a line that reads otherwise than it looks is held at the first Enter with its hint, sent at the second', { skip }, async () => {
  const { page } = await open();
  await drive(page, [[sizePrompt, ['25', enter]]]);
  await waitForPrompt(page, observationPrompt);
  const hidden = () => page.evaluate(() => document.getElementById('hint').hidden);
  // A line the program reads as it looks goes at the first Enter.
  await keys(page, ['10.02', enter]);
  await until(page, () => window.testg.reading() && window.testg.typedLines().length === 2, '10.02 sent');
  assert.equal(await hidden(), true);
  for (const [line, hint, typed = [line]] of held) {
    await keys(page, [...typed, enter]);
    await until(page, () => !document.getElementById('hint').hidden, `the hint for ${line}`);
    const shown = await page.evaluate(() => document.getElementById('hint').textContent);
    assert.match(shown, hint, line);
    assert.ok(shown.includes(line.replace('\t', ' ')), `${line}: the hint names the line`);
    assert.equal((await screen(page)).at(-1), line.replace('\t', ' '), `${line}: still on its line`);
    assert.equal(await page.evaluate(() => window.testg.typedLines().at(-1)), held[0][0] === line ? '10.02' : held[held.findIndex(([l]) => l === line) - 1][0], `${line}: not sent`);
    await keys(page, [enter]);
    await until(page, (l) => window.testg.reading() && window.testg.typedLines().at(-1) === l, `${line} sent`, line);
    assert.equal(await hidden(), true, `${line}: hint gone`);
  }
  // What the program was given is what was typed: its screen is the native one.
  await keys(page, [{ chord: 'Control+KeyD' }]);
  const { lines, status } = await runEnded(page);
  const native = atPseudoTerminal([[sizePrompt, '25\r'], [observationPrompt, ['10.02', ...held.map(([l]) => l)].map((l) => `${l}\r`).join('') + '\x04']]);
  assert.equal(status, native.status);
  // The native echo keeps the TAB's byte; the page's line editor shows a TAB as a blank.
  assert.deepEqual(programLines(lines), native.lines.map((l) => l.replace(/\t/g, ' ')));
});

// The lines the paste panel lists: those it will type.
const listedLines = (page) => page.evaluate(() => [...document.querySelectorAll('#paste-lines li')].map((li) => li.textContent));

// The panel's lines typed, and the run taken to its end: the screen is the road's as typed.
async function typeRoadFromPanel(page, expected) {
  await page.click('#paste-type');
  await drive(page, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(page);
  assert.equal(status, 0);
  assert.deepEqual(lines, expected);
}

test('the paste panel shows the lines, turns decimal commas into points only when ticked, and types them', { skip }, async () => {
  const expected = await typedRoadScreen();
  await served(async (at) => {
    const { page } = await open(at);
    await drive(page, [[sizePrompt, ['6', enter]]]);
    await waitForPrompt(page, observationPrompt);
    // The panel's own button reads the clipboard where the browser allows it.
    await page.evaluate((text) => navigator.clipboard.writeText(text), '1\n2\n');
    await page.click('#paste-column');
    await page.click('#paste-read');
    await until(page, () => document.querySelectorAll('#paste-lines li').length === 2, 'the clipboard read');
    await page.click('#paste-cancel');
    await until(page, () => !document.getElementById('paste-panel').open, 'the panel closed');
    assert.equal((await screen(page)).at(-1), observationPrompt, 'nothing typed from a closed panel');
    // A Ctrl+V paste with decimal commas is not typed: it opens the panel.
    await page.evaluate((text) => navigator.clipboard.writeText(text), `${road.map((v) => v.replace('.', ',')).join('\n')}\n`);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', { commands: ['Paste'] });
    await page.keyboard.up('Control');
    await until(page, () => document.getElementById('paste-panel').open, 'the paste panel');
    assert.deepEqual(await listedLines(page), road.map((v) => v.replace('.', ',')));
    assert.match(await page.evaluate(() => document.getElementById('paste-note').textContent), /6 lines have a decimal comma/);
    assert.deepEqual((await screen(page)).at(-1), observationPrompt, 'nothing typed yet');
    await page.click('#paste-commas');
    assert.deepEqual(await listedLines(page), road);
    await typeRoadFromPanel(page, expected);
  });
});

test('rows of two cells pasted with Ctrl+Shift+V reach the run only as the column chosen in the panel', { skip }, async () => {
  const expected = await typedRoadScreen();
  await served(async (at) => {
    const { page } = await open(at);
    await drive(page, [[sizePrompt, ['6', enter]]]);
    await waitForPrompt(page, observationPrompt);
    // Each reading's number beside it, the readings with decimal commas, CR LF: as an
    // Italian spreadsheet copies two cells of each row.
    const rows = road.map((v, i) => `${i + 1}\t${v.replace('.', ',')}`);
    await page.evaluate((text) => navigator.clipboard.writeText(text), `${rows.join('\r\n')}\r\n`);
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyV', { commands: ['Paste'] });
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await until(page, () => document.getElementById('paste-panel').open, 'the paste panel');
    assert.deepEqual(await page.evaluate(() => window.testg.typedLines()), ['6'], 'nothing typed unasked');
    assert.equal((await screen(page)).at(-1), observationPrompt);
    const choice = () => page.evaluate(() => ({
      shown: !document.getElementById('paste-column-row').hidden,
      value: document.getElementById('paste-column-choice').value,
      options: [...document.getElementById('paste-column-choice').options].map((o) => o.textContent),
    }));
    // The last numeric column is chosen; the list is exactly what will be typed.
    assert.deepEqual(await choice(), { shown: true, value: '1', options: ['1: 1, 2, 3…', '2: 10,02, 10,05, 9,98…'] });
    assert.deepEqual(await listedLines(page), road.map((v) => v.replace('.', ',')));
    assert.match(await page.$eval('#paste-note', (e) => e.textContent), /rows of 2 values/);
    await page.select('#paste-column-choice', '0');
    assert.deepEqual(await listedLines(page), ['1', '2', '3', '4', '5', '6']);
    await page.select('#paste-column-choice', '1');
    await page.click('#paste-commas');
    assert.deepEqual(await listedLines(page), road);
    await typeRoadFromPanel(page, expected);
  });
});

test('try again after a typo: the accepted lines typed in again, then the correction, as if typed at once', { skip }, async () => {
  const expected = await typedRoadScreen();
  const { page } = await open();
  await drive(page, [[sizePrompt, ['6', enter]], [observationPrompt, ['10.02', enter, '10.05', enter, '9.9x8', enter]]]);
  const first = await runEnded(page);
  assert.equal(first.status, 1);
  assert.equal(first.lines.at(-1), '--- exit status 1: R try again, Enter new run, S save ---');
  assert.equal(await page.evaluate(() => document.getElementById('try-again').hidden), false);
  await page.click('#try-again');
  await until(page, () => window.testg.reading() && window.testg.screenLines().then((s) => s.at(-1) === '10.05'), 'the accepted lines');
  // Up brings back the line that failed, to be corrected.
  await keys(page, [{ key: 'ArrowUp' }]);
  await until(page, () => window.testg.screenLines().then((s) => s.at(-1) === '9.9x8'), 'the failed line');
  await keys(page, [{ key: 'ArrowLeft' }, { key: 'Backspace' }, enter,
    '10.01', enter, '10.5', enter, '9.99', enter]);
  await drive(page, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(page, 2);
  assert.equal(status, 0);
  assert.deepEqual(lines, expected);
});

test('the page speaks Italian to an Italian browser and English to any other', { skip }, async () => {
  const english = { newRun: 'New run', lang: 'en', title: 'testg: the G test for gross errors', input: 'Terminal input' };
  const italian = { newRun: 'Nuova', lang: 'it', title: 'testg: test G per errori grossolani', input: 'Ingresso del terminale' };
  const labelsOf = {};
  for (const [language, words, ended] of [['it-IT', italian, "--- stato d'uscita 0: Invio nuova, S salva ---"],
    ['en-GB', english, '--- exit status 0: Enter new run, S save ---'], ['de-DE', english, '--- exit status 0: Enter new run, S save ---']]) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument((l) => Object.defineProperty(navigator, 'language', { get: () => l }), language);
    await page.goto(url);
    await page.waitForFunction(() => window.testg !== undefined);
    const labels = await page.evaluate(() => ({
      newRun: document.getElementById('new-run').textContent,
      lang: document.documentElement.lang,
      title: document.title,
      input: document.querySelector('#terminal textarea').getAttribute('aria-label'),
    }));
    assert.deepEqual(labels, words, language);
    await drive(page, roadSteps(typedRoad));
    const { lines } = await runEnded(page);
    assert.equal(lines.at(-1), ended, language);
    // Controls that cannot act are disabled; every label is on one line.
    const controls = await page.evaluate(() => [...document.querySelectorAll('header button, header summary')]
      .filter((b) => !b.hidden).map((b) => ({ id: b.id || 'help', disabled: b.disabled ?? false, height: b.getBoundingClientRect().height })));
    assert.deepEqual(controls.filter((c) => c.id === 'paste-column').map((c) => c.disabled), [true], 'paste with no run');
    const heights = new Set(controls.map((c) => Math.round(c.height)));
    assert.equal(heights.size, 1, `${language}: labels on one line (${JSON.stringify(controls)})`);
    labelsOf[words.lang] = await page.evaluate(() => [...document.querySelectorAll('*')].flatMap((e) => [
      e.getAttribute('aria-label'), e.getAttribute('title'),
      ...(e.matches('button, summary, label, h1, h2, option, p.legend') ? [e.textContent] : []),
    ]).filter((t) => t !== null && t.trim() !== ''));
    await page.close();
  }
  // Every label, title and button of the Italian page is its own: none is the English page's.
  const englishLabels = new Set(labelsOf.en);
  assert.deepEqual(labelsOf.it.filter((t) => englishLabels.has(t)), ['testg']);
});

test('keyboard alone: Tab leaves the terminal for the controls, each labelled and usable', { skip }, async () => {
  const { page } = await open();
  await drive(page, [[sizePrompt, ['6', enter]]]);
  await waitForPrompt(page, observationPrompt);
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    const label = e.getAttribute('aria-label') ?? (e.labels?.[0] ?? e).textContent;
    return { id: e.id || e.tagName.toLowerCase(), label: label.trim().slice(0, 40) };
  });
  // Tab goes round the page's controls and back to the terminal.
  const seen = [];
  for (let i = 0; i < 12; i++) {
    await keys(page, [{ key: 'Tab' }]);
    const f = await focused();
    if (f.id === 'textarea') break;
    seen.push(f);
  }
  const controls = seen.filter((f) => f.id !== 'body');
  assert.deepEqual(controls.map((f) => f.id), ['paste-column', 'summary'], JSON.stringify(seen));
  assert.ok(controls.every((f) => f.label.length > 0), JSON.stringify(seen));
  assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#terminal textarea')), true,
    'back at the terminal');
  assert.equal((await screen(page)).at(-1), observationPrompt, 'no TAB typed');
  // The paste panel by keyboard: opened with Enter, typed into, its lines typed.
  await page.focus('#paste-column');
  await keys(page, [enter]);
  await until(page, () => document.getElementById('paste-panel').open, 'the paste panel');
  await page.focus('#paste-text');
  await page.keyboard.type(road.join('\n'));
  await page.focus('#paste-type');
  await keys(page, [enter]);
  await drive(page, roadSteps([]).slice(2));
  const { status } = await runEnded(page);
  assert.equal(status, 0);
  // The help by keyboard, and the screen reader mode from its check box.
  await page.focus('#help summary');
  await keys(page, [enter]);
  assert.equal(await page.evaluate(() => document.getElementById('help').open), true);
  await page.focus('#screen-reader');
  await keys(page, [{ key: 'Space' }]);
  assert.equal(await page.evaluate(() => window.testg.terminal.options.screenReaderMode), true);
});

test('a 1 MB paste and control characters: the page answers, the run is the typed one, nothing reaches the next run', { skip }, async () => {
  const expected = await typedRoadScreen();
  const { page } = await open();
  const paste = (text) => page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.querySelector('#terminal textarea').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  await waitForPrompt(page, sizePrompt);
  // Control characters are not keys: ^C, ^D and ESC in a paste do nothing.
  await paste('\x036\x04\x1b\n');
  await waitForPrompt(page, observationPrompt);
  const tail = '9.99\n'.repeat(210000);
  const started = Date.now();
  await paste(`${road.join('\n')}\n0.05\n0\n${tail}`);
  const { lines, status } = await runEnded(page);
  console.log(`1 MB paste (${tail.length + 40} bytes): the run ended ${Date.now() - started} ms after it`);
  assert.equal(status, 0);
  assert.deepEqual(lines, expected);
  // The rest of the paste was dropped with the run: the next run waits at its first prompt.
  await page.focus('#terminal textarea');
  await keys(page, [enter]);
  await waitForPrompt(page, sizePrompt);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal((await screen(page)).at(-1), sizePrompt);
  // One line of 1 MB: the line stops at the longest a terminal holds, and the page answers.
  await paste('7'.repeat(1 << 20));
  await keys(page, [{ chord: 'Control+KeyU' }, '6', enter]);
  await waitForPrompt(page, observationPrompt);
});

test('a paste with a lone surrogate (no valid UTF-8) gives the program the bytes of U+FFFD, as a terminal would', { skip }, async () => {
  const { page } = await open();
  await waitForPrompt(page, sizePrompt);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '6\uD800\n');
    document.querySelector('#terminal textarea').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  const { lines, status } = await runEnded(page);
  const native = atPseudoTerminal([[sizePrompt, '6\uFFFD\r']]);
  assert.equal(status, native.status);
  // The echo aside (a terminal shows what it can of the character), the program's screen.
  const after = (l) => l.slice(l.indexOf(sizePrompt) + 2);
  assert.deepEqual(after(programLines(lines)), after(native.lines));
});

test('500 runs in one page leave the JavaScript heap flat', { skip }, async () => {
  const { page } = await open();
  const cdp = await page.createCDPSession();
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  const run = async (n) => {
    await waitForPrompt(page, sizePrompt);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '3\n10.02\n10.05\n9.98\n0.05\n0\n');
      document.querySelector('#terminal textarea').dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await until(page, (k) => window.testg.runs >= k, `run ${n}`, n);
    await page.evaluate(() => document.getElementById('new-run').click());
  };
  const figures = [];
  for (let n = 1; n <= 500; n++) {
    await run(n);
    if (n === 50 || n === 500) figures.push(await heap());
  }
  const [at50, at500] = figures;
  console.log(`JavaScript heap after GC: ${(at50 / 1e6).toFixed(2)} MB after 50 runs, ${(at500 / 1e6).toFixed(2)} MB after 500`);
  assert.ok(at500 - at50 < 2e6, `the heap grew by ${at500 - at50} bytes over 450 runs`);
});

test('the page\'s text and the terminal\'s colours have WCAG AA contrast (4.5:1)', { skip }, async () => {
  const { page } = await open();
  await drive(page, [[sizePrompt, ['6', enter]]]);
  await waitForPrompt(page, observationPrompt);
  await keys(page, ['10,02', enter]);
  await until(page, () => !document.getElementById('hint').hidden, 'the hint');
  await page.evaluate(() => { document.getElementById('help').open = true; });
  const ratios = await page.evaluate(() => {
    const rgb = (css) => css.match(/[\d.]+/g).map(Number);
    const luminance = ([r, g, b]) => {
      const c = [r, g, b].map((v) => v / 255).map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    };
    const contrast = (a, b) => {
      const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
      return (x + 0.05) / (y + 0.05);
    };
    const background = (e) => {
      for (; e; e = e.parentElement) {
        const c = rgb(getComputedStyle(e).backgroundColor);
        if (c.length === 3 || c[3] > 0) return c.slice(0, 3);
      }
      return [255, 255, 255];
    };
    const out = {};
    for (const e of document.querySelectorAll('#status, #hint, header button:not([hidden]), #help summary, #help p, #help code, label')) {
      out[`${e.tagName.toLowerCase()}#${e.id} ${e.textContent.slice(0, 20)}`] =
        contrast(rgb(getComputedStyle(e).color).slice(0, 3), background(e));
    }
    const theme = window.testg.terminal.options.theme;
    const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
    out['terminal text'] = contrast(hex(theme.foreground), hex(theme.background));
    out['terminal standard error'] = contrast(hex(theme.brightRed), hex(theme.background));
    out['terminal status line (cyan)'] = contrast(hex(theme.cyan ?? '#06989a'), hex(theme.background));
    return out;
  });
  const low = Object.entries(ratios).filter(([, r]) => !(r >= 4.5));
  assert.deepEqual(low, [], JSON.stringify(ratios));
});
