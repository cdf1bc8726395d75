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
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, openPage } from './launch.mjs';
import { visibleLines } from '../src/transcript.mjs';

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

async function until(page, test, what, ...args) {
  const deadline = Date.now() + 10000;
  while (!(await page.evaluate(test, ...args))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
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
  assert.match(lines.at(-1), /^--- end of run, exit status 0: /);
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
  assert.match(lines.at(-1), /^--- run interrupted \(Ctrl-C\): /);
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
