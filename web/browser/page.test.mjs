// The page in headless Chromium where only Chromium's automation reaches: its layout at
// a phone's and a desktop's sizes (touch, device pixels, an on-screen keyboard's height),
// its languages, the keyboard alone, large pastes, the JavaScript heap and the contrast.
// What a person does at the page in every engine is in user.test.mjs.
//
// TESTG_PAGE names testg.html and TESTG_NATIVE the native program (scripts/web-check
// sets both); without them these tests are skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { browserForTests, openPage, patience, settled, until } from './launch.mjs';
import { tabOf } from './engines.mjs';
import {
  atPseudoTerminal, closingPrompt, drive, enter, levelPrompt, observationPrompt, programLines, road, roadMean,
  roadSteps, runEnded, screen, sizePrompt, toObservations, typedRoad, waitForPrompt,
} from './dialogue.mjs';

const pagePath = process.env.TESTG_PAGE;
const nativePath = process.env.TESTG_NATIVE;
const skip = pagePath && nativePath ? false : 'TESTG_PAGE and TESTG_NATIVE are not both set';
const url = pagePath ? pathToFileURL(resolve(pagePath)).href : '';

const browser = browserForTests(skip);

async function open(at = url, viewport = null) {
  const opened = await openPage(browser(), at, viewport);
  opened.page.on('dialog', (d) => d.dismiss());
  // The page's script runs once the page has unpacked it.
  await opened.page.waitForFunction(() => window.testg !== undefined);
  return { ...opened, tab: tabOf(opened.page) };
}

// Where the screenshots of the layout tests go (scripts/web-check keeps them in the wasm
// build folder).
const shots = process.env.TESTG_SCREENSHOTS ?? mkdtempSync(join(tmpdir(), 'testg-screens-'));

// The prompt's text, the typed text and the cursor as the page paints them, and the
// visual viewport, from the DOM's geometry. Returns the boxes that lie outside it.
// Whether `text` is a row as the terminal draws it.
const drawn = (text) => [...document.querySelectorAll('#terminal .xterm-rows > div')].some((r) => r.textContent.trimEnd() === text);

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
    return { out, view, font: window.testg.terminal.options.fontSize, cols: window.testg.terminal.cols, rows: window.testg.terminal.rows };
  }, prompt, typed);
}

// The columns the terminal has at each: 60 where 80 would need a font under 11 px.
const viewports = [
  { name: 'phone-390x844', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, cols: 60 },
  { name: 'phone-landscape-844x390', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, cols: 80 },
  { name: 'window-600x900', width: 600, height: 900, cols: 80 },
  { name: 'desktop-1280x900', width: 1280, height: 900, cols: 80 },
  { name: 'small-phone-320x568', width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true, cols: 60 },
  // Narrower than 60 columns at the smallest font: the terminal scrolls sideways.
  { name: 'narrow-260x700', width: 260, height: 700, deviceScaleFactor: 3, isMobile: true, hasTouch: true, cols: 60, scrolls: true },
];

test('a page whose script cannot be unpacked says so in its status, in both languages', { skip }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'testg-broken-'));
  try {
    const broken = join(folder, 'testg.html');
    const html = readFileSync(pagePath, 'utf8');
    const packed = /(<script type="application\/octet-stream" id="packed-script">)[^<]*/;
    assert.match(html, packed);
    writeFileSync(broken, html.replace(packed, `$1${Buffer.from('not gzip').toString('base64')}`));
    const at = pathToFileURL(broken).href;
    const { page } = await openPage(browser(), at);
    await until(page, () => document.getElementById('status').textContent !== '', 'a status');
    assert.match(await page.$eval('#status', (e) => e.textContent), /^Questo browser non può eseguire la pagina \/ this browser cannot run the page \(.+\)\.$/);
    await page.close();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('at a desktop\'s width the header stays one row with a long line quoted; the status is the run\'s again once a line is sent', { skip }, async () => {
  const { page, tab } = await open();
  await page.setViewport({ width: 1280, height: 900 });
  await settled(page);
  const header = () => page.evaluate(() => {
    const status = document.getElementById('status');
    return { height: document.querySelector('header').getBoundingClientRect().height, text: status.textContent, title: status.title };
  });
  const running = await header();
  const long = `10.0${'x'.repeat(136)}`;
  await drive(tab, [[sizePrompt, ['6', enter]], [observationPrompt, ['10.02', enter, long, enter]]]);
  await runEnded(tab);
  await settled(page);
  const failed = await header();
  assert.equal(failed.height, running.height, `one row: ${JSON.stringify(failed)}`);
  assert.ok(failed.text.includes(`"${long.slice(0, 23)}…"`), failed.text);
  assert.ok(failed.title.includes(`"${long}"`), failed.title);
  // Try again: the status says so, with the line cut, until the next line is sent.
  await tab.keys(['r']);
  await until(page, () => window.testg.reading() && window.testg.typedLines().length === 2, 'the accepted lines typed in again');
  const retrying = await header();
  assert.match(retrying.text, /^accepted lines typed in again; the line that failed was "10\.0x+…"/);
  assert.equal(retrying.height, running.height);
  await tab.keys(['10.05', enter]);
  await until(page, () => window.testg.typedLines().length === 3, '10.05 sent');
  assert.equal((await header()).text, running.text);
});

test('at every size the columns, the prompt, the typed value and the cursor are in view', { skip }, async () => {
  for (const viewport of viewports) {
    // A context of its own: no cycle another test's page kept.
    const page = await (await browser().createBrowserContext()).newPage();
    const tab = tabOf(page);
    await page.setViewport(viewport);
    await page.goto(url);
    await page.waitForFunction(() => window.testg !== undefined);
    await waitForPrompt(tab, sizePrompt);
    if (viewport.hasTouch) {
      // A tap on the terminal gives it the focus, which brings up an on-screen keyboard.
      await page.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).blur());
      await page.tap('#terminal');
      assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#terminal textarea')), true,
        `${viewport.name}: focus after a tap`);
    }
    await tab.keys(['6', enter]);
    await waitForPrompt(tab, observationPrompt);
    await tab.keys(['10.02', enter, '10.0']);
    await until(page, drawn, 'the typed value drawn', '10.0');
    await settled(page);
    const seen = await outOfView(page, observationPrompt, '10.0');
    console.log(`${viewport.name}: font ${seen.font} px, ${seen.cols} columns, ${seen.rows} rows`);
    assert.equal(seen.cols, viewport.cols, `${viewport.name}: the columns`);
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
      const rows = await page.evaluate(() => window.testg.terminal.rows);
      await page.setViewport({ ...viewport, height: Math.round(viewport.height / 2) });
      await until(page, (before) => window.testg.terminal.rows < before, 'the rows fitted to the keyboard', rows);
      await settled(page);
      const withKeyboard = await outOfView(page, observationPrompt, '10.0');
      if (viewport.scrolls) delete withKeyboard.out.columns;
      await page.screenshot({ path: join(shots, `${viewport.name}-keyboard.png`) });
      assert.deepEqual(withKeyboard.out, {}, `${viewport.name} with a keyboard: out of the visual viewport`);
    }
    // The hint of a held line, in view beside the line.
    await tab.keys([{ chord: 'Control+KeyU' }, '10,05', enter]);
    await until(page, () => !document.getElementById('hint').hidden, 'the hint');
    await until(page, drawn, 'the held line drawn', '10,05');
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
      await page.evaluate(() => { /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open = true; });
      await page.screenshot({ path: join(shots, `${viewport.name}-help.png`) });
      await page.evaluate(() => { /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open = false; });
      await page.evaluate(() => document.getElementById('paste-column').click());
      await page.evaluate(() => {
        const text = /** @type {HTMLTextAreaElement} */ (document.getElementById('paste-text'));
        text.value = 'N.\tLettura (m)\n1\t1,234.567\n2\t1,234.571\n3\t1,23,456.789\n4\t1,234\n';
        text.dispatchEvent(new Event('input'));
      });
      await page.screenshot({ path: join(shots, `${viewport.name}-paste.png`) });
    }
    await page.close();
  }
  console.log(`screenshots in ${shots}`);
});

test('at 60 columns a long line wraps at the 60th and is edited across the wrap; the columns change only where a run starts', { skip }, async () => {
  const phone = viewports.find((v) => v.name === 'phone-390x844');
  const { page, tab, errors } = await open(url, phone);
  await toObservations(tab, '3');
  const long = `19.${'0'.repeat(64)}`;
  // The 9 put right from the line's start, which is on the row above the cursor.
  await tab.keys([long, { key: 'Home' }, { key: 'ArrowRight' }, { key: 'Delete' }, '0', { key: 'End' }, '5', enter]);
  await until(page, () => window.testg.typedLines().length === 2, 'the long line read');
  const corrected = `10.${'0'.repeat(64)}5`;
  assert.equal((await page.evaluate(() => window.testg.typedLines()))[1], corrected);
  // The rows as the terminal has them: 60 characters, then the rest on a row that wraps.
  const rows = await page.evaluate(async (start) => {
    await window.testg.screenLines();  // once all that was written has been parsed
    const buffer = window.testg.terminal.buffer.active;
    for (let y = 0; y < buffer.length; y++) {
      const line = buffer.getLine(y);
      if (line.translateToString(true).startsWith(start)) {
        const next = buffer.getLine(y + 1);
        return [line.translateToString(true), next.translateToString(true), next.isWrapped];
      }
    }
    return null;
  }, corrected.slice(0, 10));
  assert.deepEqual(rows, [corrected.slice(0, 60), corrected.slice(60), true]);
  // Turned on its side during the run: the run keeps its 60 columns, in a larger font.
  await page.setViewport({ ...phone, width: 844, height: 390 });
  await until(page, () => window.testg.terminal.options.fontSize === 15, 'the font fitted to the new width');
  assert.equal(await page.evaluate(() => window.testg.terminal.cols), 60);
  await tab.keys(['10.1', enter, '10.2', enter]);
  await waitForPrompt(tab, levelPrompt);
  await tab.keys(['0.05', enter]);
  await waitForPrompt(tab, closingPrompt);
  await tab.keys(['0', enter]);
  await runEnded(tab);
  // The next run takes the columns of the page as it is.
  await tab.keys([enter]);
  await waitForPrompt(tab, sizePrompt);
  assert.equal(await page.evaluate(() => window.testg.terminal.cols), 80);
  assert.deepEqual(errors, []);
});

test('a storm of resizes: the page answers and the screen is the same', { skip }, async () => {
  const { page, tab } = await open();
  await toObservations(tab);
  const before = await screen(tab);
  for (let i = 0; i < 40; i++) {
    await page.setViewport({ width: 300 + ((i * 97) % 1100), height: 250 + ((i * 61) % 800) });
  }
  await page.setViewport({ width: 1280, height: 900 });
  await tab.keys(typedRoad);
  await drive(tab, roadSteps([]).slice(2));
  const { lines, status } = await runEnded(tab);
  assert.equal(status, 0);
  assert.deepEqual(lines.slice(0, before.length), before);
  assert.ok(lines.includes(roadMean));
});

async function typedRoadScreen() {
  const { tab } = await open();
  await drive(tab, roadSteps(typedRoad));
  return (await runEnded(tab)).lines;
}

test('the page speaks Italian to an Italian browser and English to any other', { skip }, async () => {
  const english = { newRun: 'New run', lang: 'en', title: 'testg: the G test for gross errors', input: 'Terminal input' };
  const italian = { newRun: 'Nuova', lang: 'it', title: 'testg: test G per errori grossolani', input: 'Ingresso del terminale' };
  /** @type {Record<string, string[]>} */
  const labelsOf = {};
  /** @type {[string, typeof english, string][]} */
  const languages = [['it-IT', italian, "--- stato d'uscita 0: Invio nuova, S salva ---"],
    ['en-GB', english, '--- exit status 0: Enter new run, S save ---'], ['de-DE', english, '--- exit status 0: Enter new run, S save ---']];
  for (const [language, words, ended] of languages) {
    // A context of its own: no cycle another test's page kept.
    const page = await (await browser().createBrowserContext()).newPage();
    const tab = tabOf(page);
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
    await drive(tab, roadSteps(typedRoad));
    const { lines } = await runEnded(tab);
    assert.equal(lines.at(-1), ended, language);
    // Controls that cannot act are disabled; every label is on one line.
    const controls = await page.evaluate(() => [.../** @type {NodeListOf<HTMLButtonElement>} */ (document.querySelectorAll('header button, header summary'))]
      .filter((b) => !b.hidden && b.closest('#help > div') === null).map((b) => ({ id: b.id || 'help', disabled: b.disabled ?? false, height: b.getBoundingClientRect().height })));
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
  const { page, tab } = await open();
  await toObservations(tab);
  const focused = () => page.evaluate(() => {
    const e = /** @type {HTMLInputElement} */ (document.activeElement);
    const label = e.getAttribute('aria-label') ?? (e.labels?.[0] ?? e).textContent;
    return { id: e.id || e.tagName.toLowerCase(), label: label.trim().slice(0, 40) };
  });
  // Tab goes round the page's controls and back to the terminal.
  const seen = [];
  for (let i = 0; i < 12; i++) {
    await tab.keys([{ key: 'Tab' }]);
    const f = await focused();
    if (f.id === 'textarea') break;
    seen.push(f);
  }
  const controls = seen.filter((f) => f.id !== 'body');
  assert.deepEqual(controls.map((f) => f.id), ['paste-column', 'summary'], JSON.stringify(seen));
  assert.ok(controls.every((f) => f.label.length > 0), JSON.stringify(seen));
  assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('#terminal textarea')), true,
    'back at the terminal');
  assert.equal((await screen(tab)).at(-1), observationPrompt, 'no TAB typed');
  // The paste panel by keyboard: opened with Enter, typed into, its lines typed.
  await page.focus('#paste-column');
  await tab.keys([enter]);
  await until(page, () => /** @type {HTMLDialogElement} */ (document.getElementById('paste-panel')).open, 'the paste panel');
  await page.focus('#paste-text');
  await page.keyboard.type(road.join('\n'));
  await page.focus('#paste-type');
  await tab.keys([enter]);
  await drive(tab, roadSteps([]).slice(2));
  const { status } = await runEnded(tab);
  assert.equal(status, 0);
  // The help by keyboard, and the screen reader mode from its check box.
  await page.focus('#help summary');
  await tab.keys([enter]);
  assert.equal(await page.evaluate(() => /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open), true);
  await page.focus('#screen-reader');
  await tab.keys([{ key: 'Space' }]);
  assert.equal(await page.evaluate(() => window.testg.terminal.options.screenReaderMode), true);
});

test('a 1 MB paste and control characters: the page answers, the run is the typed one, nothing reaches the next run', { skip }, async () => {
  const expected = await typedRoadScreen();
  const { page, tab } = await open();
  const paste = (text) => page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.querySelector('#terminal textarea').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  await waitForPrompt(tab, sizePrompt);
  // Control characters are not keys: ^C, ^D and ESC in a paste do nothing.
  await paste('\x036\x04\x1b\n');
  await waitForPrompt(tab, observationPrompt);
  const tail = '9.99\n'.repeat(210000);
  const started = Date.now();
  await paste(`${road.join('\n')}\n0.05\n0\n${tail}`);
  const { lines, status } = await runEnded(tab);
  console.log(`1 MB paste (${tail.length + 40} bytes): the run ended ${Date.now() - started} ms after it`);
  assert.equal(status, 0);
  assert.deepEqual(lines, expected);
  // The rest of the paste was dropped with the run: the next run waits at its first prompt.
  await page.focus('#terminal textarea');
  await tab.keys([enter]);
  await waitForPrompt(tab, sizePrompt);
  // A key typed now reaches the run after anything still queued for it: its echo alone
  // under the prompt says that nothing was.
  await tab.keys(['1']);
  await until(tab, (p) => window.testg.screenLines().then((s) => s.at(-1) !== p), 'the key\'s echo', sizePrompt);
  assert.deepEqual((await screen(tab)).slice(-2), [sizePrompt, '1']);
  // One line of 1 MB: the line stops at the longest a terminal holds, and the page answers.
  await paste('7'.repeat(1 << 20));
  await tab.keys([{ chord: 'Control+KeyU' }, '6', enter]);
  await waitForPrompt(tab, observationPrompt);
});

test('a paste with a lone surrogate (no valid UTF-8) gives the program the bytes of U+FFFD, as a terminal would', { skip }, async () => {
  const { page, tab } = await open();
  await waitForPrompt(tab, sizePrompt);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '6\uD800\n');
    document.querySelector('#terminal textarea').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  const { lines, status } = await runEnded(tab);
  const native = atPseudoTerminal([[sizePrompt, '6\uFFFD\r']]);
  assert.equal(status, native.status);
  // The echo aside (a terminal shows what it can of the character), the program's screen.
  const after = (l) => l.slice(l.indexOf(sizePrompt) + 2);
  assert.deepEqual(after(programLines(lines)), after(native.lines));
});

test('500 runs in one page leave the JavaScript heap flat', { skip }, async () => {
  const { page, tab } = await open();
  const cdp = await page.createCDPSession();
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };
  const run = async (n) => {
    await waitForPrompt(tab, sizePrompt);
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
  const { page, tab } = await open();
  await toObservations(tab);
  await tab.keys(['10,02', enter]);
  await until(page, () => !document.getElementById('hint').hidden, 'the hint');
  await page.evaluate(() => { /** @type {HTMLDetailsElement} */ (document.getElementById('help')).open = true; });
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

test('closing the tab amid a cycle asks first; with no cycle under way it asks nothing', { skip }, async () => {
  const asked = [];
  const closing = async (typed) => {
    const page = await browser().newPage();
    page.setDefaultTimeout(patience);
    page.on('dialog', (d) => {
      asked.push(d.type());
      d.accept();
    });
    await page.goto(url);
    await page.waitForFunction(() => window.testg !== undefined);
    const tab = tabOf(page);
    await drive(tab, typed);
    await until(page, (n) => window.testg.reading() && window.testg.typedLines().length === n, 'the lines typed',
      typed.flatMap(([, keys]) => keys).filter((k) => typeof k === 'string').length);
    const closed = new Promise((r) => page.once('close', r));
    await page.close({ runBeforeUnload: true });
    await closed;
  };
  // At the size's prompt, and at the closing question once the cycle is recorded: nothing asked.
  await closing([[sizePrompt, []]]);
  await closing([[sizePrompt, ['3', enter]], [observationPrompt, ['1', enter, '2', enter, '4', enter]],
    [levelPrompt, ['0.05', enter]], [closingPrompt, []]]);
  assert.deepEqual(asked, []);
  // Two values typed of six: the browser asks before the tab goes.
  await closing([[sizePrompt, ['6', enter]], [observationPrompt, ['10.02', enter, '10.05', enter]]]);
  assert.deepEqual(asked, ['beforeunload']);
});
