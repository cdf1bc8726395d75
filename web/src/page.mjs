// The page: one terminal, the program run at it (run.mjs), the results panel beside it,
// and around it the page's own controls (a column pasted, the help, the screen reader
// mode), all in the browser's language, Italian or English. This module puts them
// together; each of them lives in a module of its own.

import { Terminal } from '@xterm/xterm';
import { missingImports } from './runner.mjs';
import { languageOf, pageWords, panelWords, siteWords } from './words.mjs';
import { element } from './dom.mjs';
import { firstLayout, fitTerminal, keepCursorInView } from './layout.mjs';
import { Hint } from './hint.mjs';
import { PastePanel } from './paste-panel.mjs';
import { inCycle, placeOf } from './pasted-lines.mjs';
import { ResultsPanel } from './results-panel.mjs';
import { Runs, flushed } from './run.mjs';
import { installSite } from './site.mjs';
import { installHelp } from './help.mjs';

// The page's loader gives window.testgModule, the module being compiled (a Promise of a
// WebAssembly.Module).

const language = languageOf(navigator.language);
const words = pageWords[language];

const statusText = element('status');
const header = /** @type {HTMLElement} */ (document.querySelector('header'));
const box = element('terminal');
const resultsSection = element('results');
/** @type {HTMLButtonElement} */
const newRunButton = element('new-run');
/** @type {HTMLButtonElement} */
const tryAgainButton = element('try-again');
/** @type {HTMLButtonElement} */
const pasteButton = element('paste-column');
/** @type {HTMLButtonElement} */
const saveButton = element('save');
/** @type {HTMLButtonElement} */
const toResultsButton = element('to-results');
/** @type {HTMLDetailsElement} */
const help = element('help');
/** @type {HTMLInputElement} */
const screenReader = element('screen-reader');
/** @type {HTMLButtonElement} */
const recallButton = element('recall');
// A touch screen: its on-screen keyboard has no Up key to bring a line back.
const touch = window.matchMedia('(pointer: coarse)');

function putWords() {
  document.documentElement.lang = words.lang;
  document.title = words.title;
  // The terminal's own words, for a screen reader: its input's label, and its notice.
  Terminal.strings.promptLabel = words.terminalInput;
  Terminal.strings.tooMuchOutput = words.tooMuchOutput;
  /** @type {[HTMLButtonElement, string, string][]} */
  const labels = [[newRunButton, words.newRun, words.newRunTitle],
    [tryAgainButton, words.tryAgain, words.tryAgainTitle], [pasteButton, words.paste, words.pasteTitle],
    [saveButton, words.save, words.saveTitle], [toResultsButton, words.toResults, words.toResultsTitle],
    [recallButton, words.recall, '']];
  for (const [button, label, title] of labels) {
    button.textContent = label;
    button.title = title;
  }
  /** @type {HTMLElement} */ (help.querySelector('summary')).textContent = words.help;
  /** @type {HTMLElement} */ (help.querySelector('div > div')).innerHTML = words.helpText;
  /** @type {Element} */ (screenReader.nextElementSibling).textContent = words.screenReader;
  resultsSection.setAttribute('aria-label', words.results);
  // The first run starts as soon as the page is put together: the header is measured
  // for the terminal's first size with the words it shows then.
  statusText.textContent = words.running;
}
putWords();

// The terminal is made at the size the page will fit it to, from its glyph measured as
// xterm.js measures it (32 of them in a span, in whole pixels): a change of font once it
// is open would measure and draw every row again before the first prompt.
const fontFamily = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace';
/** @returns {ReturnType<typeof firstLayout>} */
const measureFirst = () => {
  const style = getComputedStyle(box);
  const side = (/** @type {string} */ value) => parseFloat(value) || 0;
  const glyphs = document.createElement('span');
  glyphs.style.cssText = 'position: absolute; left: -9999em; top: 0; visibility: hidden; white-space: pre;' +
    ` font-kerning: none; line-height: normal; font-family: ${fontFamily}`;
  glyphs.textContent = 'W'.repeat(32);
  box.append(glyphs);
  const layout = firstLayout((fontSize) => {
    glyphs.style.fontSize = `${fontSize}px`;
    return { width: glyphs.offsetWidth / 32, height: glyphs.offsetHeight };
  }, {
    width: document.documentElement.clientWidth - side(style.paddingLeft) - side(style.paddingRight),
    visibleHeight: window.visualViewport?.height ?? window.innerHeight,
    top: box.getBoundingClientRect().top + window.scrollY,
    padding: side(style.paddingTop) + side(style.paddingBottom),
  });
  glyphs.remove();
  return layout;
};
// Where the text is smaller than 12 px, a note says once, above the terminal, that the
// page zooms; it goes at the first key. The terminal is measured with it in place.
const zoomNote = element('zoom-note');
let first = measureFirst();
if (first.layout.fontSize < 12) {
  zoomNote.textContent = words.zoom;
  zoomNote.hidden = false;
  first = measureFirst();
}
/** The heights above the terminal where it was last fitted. @type {Map<Element, number>} */
const fittedHeights = new Map([header, element('hint'), zoomNote].map((e) => [e, e.getBoundingClientRect().height]));
const terminal = new Terminal({
  cols: first.layout.cols,
  rows: first.layout.rows,
  scrollback: 10000,
  fontFamily,
  fontSize: first.layout.fontSize,
  cursorBlink: true,
  // Standard error's bright red lightened to keep the contrast of normal text (4.5:1).
  theme: { background: '#101418', foreground: '#d8dee4', cursor: '#d8dee4', brightRed: '#ff5f5f' },
});
terminal.open(box);
// The terminal's own element, which xterm.js makes in open() and exactly its rows high.
const terminalScreen = /** @type {HTMLElement} */ (terminal.element);
terminalScreen.style.display = 'inline-block';
terminalScreen.style.verticalAlign = 'top';

let fitPending = false;
function fitSoon() {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => {
    fitPending = false;
    fitTerminal(terminal, box);
  });
}

const results = new ResultsPanel(resultsSection, panelWords[language], () => offerResults());
// Where the panel goes below the terminal (a narrow screen), a completed cycle's results
// are out of sight: a button in the header says so and takes the operator there.
function offerResults() {
  const below = resultsSection.getBoundingClientRect().top >= box.getBoundingClientRect().bottom - 1;
  toResultsButton.hidden = results.store.last === null || !below;
}
toResultsButton.addEventListener('click', () => resultsSection.scrollIntoView({ block: 'start' }));
// The panel's place follows the layout (kept cycles are shown before the first fit). The
// button it shows or hides changes the header's height, which an observer watches too: it
// changes at the next frame, not within this round of observations, where the browser
// would report a loop of resize observations (as the terminal takes the first screen's
// place, for one).
new ResizeObserver(() => requestAnimationFrame(offerResults)).observe(resultsSection);

fitTerminal(terminal, box, { found: first.found });
window.addEventListener('resize', fitSoon);
window.addEventListener('resize', offerResults);
window.visualViewport?.addEventListener('resize', fitSoon);
// The header's height changes with its words, and the hint comes and goes.
// Observing starts with a notice of each element's height as it is, which the terminal
// was made for: only a change of height is a reason to fit again.
const resized = new ResizeObserver((entries) => {
  for (const { target } of entries) {
    const height = target.getBoundingClientRect().height;
    if (fittedHeights.get(target) !== height) fitSoon();
    fittedHeights.set(target, height);
  }
});
resized.observe(header);
resized.observe(element('hint'));
resized.observe(zoomNote);
terminal.onCursorMove(() => keepCursorInView(terminal, box));
// A tap anywhere on the terminal focuses it, which brings up an on-screen keyboard.
box.addEventListener('click', () => terminal.focus());

const module = window.testgModule.then((compiled) => {
  const missing = missingImports(compiled);
  if (missing.length > 0) throw new Error(`the module needs imports this page lacks: ${missing.join(', ')}`);
  return compiled;
});

// The first screen (page.html, filled in by build-page.mjs) shows the program's rows up to
// its first prompt from the first frame on, and the terminal, made behind it, takes its
// place once the program has written the same rows to it at its first read. What was
// typed at the first screen is kept in its input, and goes to the program before any key
// typed at the terminal.
const firstScreen = document.getElementById('first-screen');
const firstInput = /** @type {HTMLTextAreaElement | null} */ (document.getElementById('first-input'));

// The first prompt is on the terminal once it has drawn what the program wrote before its
// first read: a Promise of when (performance.now()).
/** @type {(at: number) => void} */
let promptShown = () => {};
/** @type {Promise<number>} */
const firstPrompt = new Promise((resolve) => { promptShown = resolve; });
let prompted = false;
function firstRead() {
  if (prompted) return;
  prompted = true;
  flushed(terminal).then(() => requestAnimationFrame(() => {
    firstScreen?.remove();
    document.documentElement.classList.remove('starting');
    promptShown(performance.now());
  }));
}

// The first run: the keys typed at the first screen go to it first, Enter as a terminal's.
function start() {
  runs.start();
  if (firstInput === null) return;
  const typed = firstInput.value.replace(/\r?\n/g, '\r');
  firstInput.value = '';
  firstInput.disabled = true;
  if (typed !== '') runs.input(typed);
}

/** @type {PastePanel} */
const pastePanel = new PastePanel(words, {
  type: (keys) => runs.input(keys),
  canType: () => runs.running,
  place: () => (runs.session === null ? { at: 'other' } : placeOf(runs.session.prompt, runs.session.delivered)),
  done: () => terminal.focus(),
});
const runs = new Runs({
  terminal, words, results, module,
  hint: new Hint(element('hint'), words.holds, fitSoon),
  status: (text, whole = text) => {
    statusText.textContent = text;
    statusText.title = whole;
  },
  changed: setControls,
  ending: () => pastePanel.close(),
  cleared: () => fitTerminal(terminal, box, { columnsFree: true }),
  touch: touch.matches,
  waiting: firstRead,
});

function setControls() {
  recallButton.hidden = !touch.matches || runs.recallable === null;
  recallButton.title = runs.recallable === null ? '' : words.recallTitle(runs.recallable);
  newRunButton.disabled = !runs.idle;
  saveButton.disabled = !runs.idle || runs.transcript === null;
  pasteButton.disabled = !runs.running;
  tryAgainButton.hidden = runs.retry === null;
  tryAgainButton.disabled = !runs.idle || runs.retry === null;
}

// Keys the page takes from the terminal: Ctrl+V and Cmd+V (with or without Shift) are the
// browser's paste rather than ^V; Tab and Shift+Tab move between the page's controls.
/** @param {KeyboardEvent} event */
const isPasteKey = (event) => (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v';
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type !== 'keydown') return !(event.key === 'Tab' || isPasteKey(event));
  return !(isPasteKey(event) || (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey));
});
// Every paste into the terminal comes here, before the terminal sees it.
terminalScreen.addEventListener('paste', (event) => {
  event.preventDefault();
  event.stopImmediatePropagation();
  pastePanel.pasted(event.clipboardData?.getData('text/plain') ?? '');
}, true);
terminal.onData((data) => {
  zoomNote.hidden = true;
  runs.key(data);
});
// In screen reader mode xterm.js takes text only from key events: text that comes as
// input alone (dictation, some on-screen keyboards) is taken here. A key that is a
// character has given its text through the terminal already.
let characterKey = false;
const terminalInput = /** @type {HTMLTextAreaElement} */ (terminal.textarea);
terminalInput.addEventListener('keydown', (event) => { characterKey = event.key.length === 1; }, true);
terminalInput.addEventListener('input', (event) => {
  const input = /** @type {InputEvent} */ (event);
  if (terminal.options.screenReaderMode && input.inputType === 'insertText' && input.data && !characterKey) runs.key(input.data);
  characterKey = false;
});

pasteButton.addEventListener('click', () => pastePanel.open());
newRunButton.addEventListener('click', () => runs.start());
tryAgainButton.addEventListener('click', () => runs.tryAgain());
recallButton.addEventListener('click', () => runs.recall());
zoomNote.addEventListener('click', () => { zoomNote.hidden = true; });
saveButton.addEventListener('click', () => runs.save());
screenReader.addEventListener('change', () => {
  terminal.options.screenReaderMode = screenReader.checked;
});

// The site's service worker and the offer of a new build (nothing for the one-file page).
const site = installSite({
  words: siteWords[language], before: element('hint'), shown: fitSoon,
  busy: () => runs.running && (runs.session?.lines.length ?? 0) > 0,
});
// Closing or reloading the tab amid a cycle would lose the lines typed of it: the browser
// asks first (not when the operator took a new build, which asked already).
window.addEventListener('beforeunload', (event) => {
  const session = runs.session;
  if (!runs.running || session === null || site.taking() || !inCycle(session.prompt, session.delivered)) return;
  event.preventDefault();
  event.returnValue = '';
});

installHelp(help, header, words);

// What the page's entry (main.mjs, or the tests' testing.mjs) starts.
export const page = { terminal, runs, results, module, firstPrompt, start };
