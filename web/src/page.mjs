// The page: one terminal, the program run at it, and what follows a run (its status line,
// a new run, another try after a typo, the session saved as text); around it the page's
// own controls (a column pasted, the help, the screen reader mode) in the browser's
// language, Italian or English.

import { runProgram, missingImports } from './runner.mjs';
import { lineTrap, withDecimalPoint } from './line-editor.mjs';
import { TerminalConsole, Interrupted } from './console.mjs';
import { Transcript } from './transcript.mjs';
import { bufferLines } from './screen-lines.mjs';
import { ResultsPanel } from './results-panel.mjs';
import { installSite } from './site.mjs';

// Filled in when the page is built: the terminal emulator; and by the page's loader:
// window.testgModule, the module being compiled (a Promise of a WebAssembly.Module).
/* global Terminal */

const statusColour = '\x1b[36m';
const defaultColour = '\x1b[39m';

const italian = /^it\b/i.test(navigator.language ?? '');
const words = italian ? {
  lang: 'it',
  starting: 'avvio…',
  running: 'in esecuzione: digitare il valore richiesto e premere Invio',
  ended: (status) => `esecuzione finita (stato d'uscita ${status})`,
  interrupted: 'esecuzione interrotta (Ctrl-C)',
  cannotRun: 'il programma non può essere eseguito in questo browser',
  again: (text) => `--- ${text}: Invio: nuova esecuzione, S: salva ---`,
  againTry: (text) => `--- ${text}: R: riprova, Invio: nuova, S: salva ---`,
  failed: (line) => `la riga «${line}» non è stata letta: Riprova ridigita le righe accettate prima`,
  retrying: (line) => `righe accettate ridigitate; la riga non letta era «${line}» (Freccia su la richiama)`,
  newRun: 'Nuova', newRunTitle: 'Una nuova esecuzione (Invio, a esecuzione finita)',
  tryAgain: 'Riprova', tryAgainTitle: 'Una nuova esecuzione con le righe accettate già digitate (R)',
  paste: 'Incolla colonna', pasteTitle: 'Incollare una colonna di valori, da digitare una riga per volta',
  save: 'Salva', saveTitle: 'Salvare la sessione come testo (S, a esecuzione finita)',
  help: 'Aiuto', screenReader: 'Lettore di schermo', results: 'Risultati',
  toResults: 'Risultati ↓', toResultsTitle: "I risultati dell'ultimo ciclo, sotto il terminale",
  holds: {
    sign: (t) => `«${t.trim()}»: un segno seguito da uno spazio o da un altro segno è letto come 0, senza avviso. Scrivere il segno attaccato alle cifre (-10.5). Invio di nuovo invia la riga così com'è.`,
    comma: (t) => `«${t.trim()}»: la virgola separa i valori, ${t.trim()} sarebbe letto ${t.trim().split(',')[0]}. Usare il punto decimale (${withDecimalPoint(t).trim()}). Invio di nuovo invia la riga così com'è.`,
    apostrophe: (t) => `«${t.trim()}»: un apostrofo apre un valore tra apici che prosegue sulle righe seguenti fino alla chiusura: i valori di quelle righe andrebbero persi. Toglierlo, oppure Invio di nuovo invia la riga così com'è.`,
    parenthesis: (t) => `«${t.trim()}»: una parentesi aperta fa proseguire il valore sulle righe seguenti fino alla chiusura. Toglierla, oppure Invio di nuovo invia la riga così com'è.`,
  },
  pasteHeld: 'Alcune righe incollate sarebbero lette diversamente da come appaiono: controllarle qui prima di digitarle.',
  pasteTitleText: 'Incolla una colonna di valori',
  pasteIntro: 'Un valore per riga, come da un foglio di calcolo. Le righe vengono digitate una alla volta, come con la tastiera.',
  pasteRead: 'Leggi dagli appunti', pasteCommas: 'Trasforma le virgole decimali in punti',
  pasteType: 'Digita queste righe', pasteCancel: 'Annulla', pasteLines: 'Righe da digitare',
  pasteCount: (n) => `${n} righe da digitare.`,
  pasteCommaNote: (n) => `${n} righe hanno la virgola decimale: il programma leggerebbe solo la parte intera. Spuntare la casella per usare il punto.`,
  pasteMore: (n) => `… e altre ${n} righe`,
  pasteNoClipboard: 'Il browser non permette di leggere gli appunti: incollare nella casella (Ctrl+V o tocco prolungato).',
  helpText: `<h2 style="font-size:1.05em">Come si usa</h2>
<p>Il programma pone una domanda alla volta (in maiuscolo): digitare il valore e premere <b>Invio</b>.
Prima il numero di osservazioni (da 3 a 25), poi le osservazioni, una per riga, poi il livello di
significatività (<code>0.01</code> oppure <code>0.05</code>); alla fine <code>1</code> per un altro campione, <code>0</code> per uscire.</p>
<p><b>Il separatore decimale è il punto</b>: <code>10.02</code>. La virgola separa i valori, quindi <code>10,02</code> verrebbe letto 10:
la pagina trattiene una riga così al primo Invio e lo segnala; Invio di nuovo la invia com'è. Lo stesso per
<code>- 10.5</code> o <code>--5</code> (letti 0) e per un apostrofo o una parentesi lasciati aperti.</p>
<p><b>Tasti</b>: Backspace e Canc cancellano, le frecce sinistra e destra spostano il cursore, su e giù richiamano le righe
già digitate, Ctrl-U cancella la riga. <b>Ctrl-D</b> a inizio riga è la fine dell'input (il programma termina con un errore),
<b>Ctrl-C</b> interrompe l'esecuzione. Tab porta ai comandi della pagina.</p>
<p><b>Incollare</b>: Ctrl+V (Cmd+V), il menu del tasto destro o un tocco prolungato incollano nel terminale; «Incolla colonna»
mostra prima le righe e può trasformare le virgole decimali in punti.</p>
<p><b>Un errore di battitura</b> (un valore che non si legge) termina l'esecuzione con il suo messaggio. «Riprova» apre una nuova
esecuzione con le righe già accettate ridigitate: si riprende dalla riga sbagliata.</p>
<p><b>I risultati</b>: M è la media, VAR la varianza, E.Q.M. l'errore quadratico medio di una osservazione, E.Q.M.M.
quello della media. Il livello è la probabilità di segnalare un errore grossolano dove non c'è.</p>`,
} : {
  lang: 'en',
  starting: 'starting',
  running: 'running: type the value asked for and press Enter',
  ended: (status) => `end of run, exit status ${status}`,
  interrupted: 'run interrupted (Ctrl-C)',
  cannotRun: 'the program cannot run in this browser',
  again: (text) => `--- ${text}: Enter for a new run, S to save the session ---`,
  againTry: (text) => `--- ${text}: R to try again, Enter for a new run, S to save ---`,
  failed: (line) => `the line "${line}" could not be read: Try again types the accepted lines in again`,
  retrying: (line) => `accepted lines typed in again; the line that failed was "${line}" (Up brings it back)`,
  newRun: 'New run', newRunTitle: 'A new run (Enter, once the run has ended)',
  tryAgain: 'Try again', tryAgainTitle: 'A new run with the accepted lines typed in again (R)',
  paste: 'Paste a column', pasteTitle: 'Paste a column of values, to be typed one line at a time',
  save: 'Save', saveTitle: 'Save the session as text (S, once the run has ended)',
  help: 'Help', screenReader: 'Screen reader', results: 'Results',
  toResults: 'Results ↓', toResultsTitle: 'The results of the last cycle, below the terminal',
  holds: {
    sign: (t) => `"${t.trim()}": a sign followed by a blank or another sign is read as 0, with no warning. Write the sign next to the digits (-10.5). Enter again sends the line as typed.`,
    comma: (t) => `"${t.trim()}": the comma separates values, ${t.trim()} would be read as ${t.trim().split(',')[0]}. Type a decimal point (${withDecimalPoint(t).trim()}). Enter again sends the line as typed.`,
    apostrophe: (t) => `"${t.trim()}": an apostrophe opens a quoted value that runs over the following lines until it is closed: their values would be lost. Remove it, or Enter again sends the line as typed.`,
    parenthesis: (t) => `"${t.trim()}": an open parenthesis makes the value run over the following lines until it is closed. Remove it, or Enter again sends the line as typed.`,
  },
  pasteHeld: 'Some pasted lines would be read otherwise than they look: check them here before they are typed.',
  pasteTitleText: 'Paste a column of values',
  pasteIntro: 'One value a line, as copied from a spreadsheet. The lines are typed one at a time, as from the keyboard.',
  pasteRead: 'Read the clipboard', pasteCommas: 'Turn decimal commas into points',
  pasteType: 'Type these lines', pasteCancel: 'Cancel', pasteLines: 'Lines to type',
  pasteCount: (n) => `${n} lines to type.`,
  pasteCommaNote: (n) => `${n} lines have a decimal comma: the program would read only the whole part. Tick the box to use points.`,
  pasteMore: (n) => `… and ${n} more lines`,
  pasteNoClipboard: 'This browser does not let the page read the clipboard: paste into the box (Ctrl+V or a long press).',
  helpText: `<h2 style="font-size:1.05em">How to use it</h2>
<p>The program asks one question at a time (in Italian, upper case): type the value and press <b>Enter</b>.
First the number of observations (3 to 25), then the observations, one a line, then the significance level
(<code>0.01</code> or <code>0.05</code>); at the end <code>1</code> for another sample, <code>0</code> to stop.</p>
<p><b>The decimal separator is the point</b>: <code>10.02</code>. A comma separates values, so <code>10,02</code> would be read as 10:
the page holds such a line back at the first Enter and says so; Enter again sends it as typed. The same for
<code>- 10.5</code> or <code>--5</code> (read as 0) and for an apostrophe or a parenthesis left open.</p>
<p><b>Keys</b>: Backspace and Delete erase, Left and Right move the cursor, Up and Down bring back the lines typed
before, Ctrl-U erases the line. <b>Ctrl-D</b> at the start of a line is the end of input (the program ends with an error report),
<b>Ctrl-C</b> interrupts the run. Tab moves to the page's controls.</p>
<p><b>Paste</b>: Ctrl+V (Cmd+V), the context menu or a long press paste into the terminal; "Paste a column" shows the
lines first and can turn decimal commas into points.</p>
<p><b>A typo</b> (a value that cannot be read) ends the run with its report. "Try again" starts a new run with the
accepted lines typed in again: go on from the line that failed.</p>
<p><b>The results</b> (in Italian): M is the mean, VAR the variance, E.Q.M. the root-mean-square error of one observation,
E.Q.M.M. that of the mean. The level is the probability of flagging a gross error where there is none.</p>`,
};

/**
 * The page's element of this id, of the kind page.html gives it.
 * @template {HTMLElement} [T=HTMLElement]
 * @param {string} id
 * @returns {T}
 */
const element = (id) => /** @type {T} */ (document.getElementById(id));
const statusText = element('status');
const results = new ResultsPanel(element('results'), navigator.language, () => offerResults());
const hint = element('hint');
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
/** @type {HTMLDialogElement} */
const pastePanel = element('paste-panel');
/** @type {HTMLTextAreaElement} */
const pasteText = element('paste-text');
/** @type {HTMLInputElement} */
const pasteCommas = element('paste-commas');
const pasteLinesList = element('paste-lines');
const header = /** @type {HTMLElement} */ (document.querySelector('header'));
/** The element inside `parent` that page.html puts there. @type {(parent: Element, selector: string) => HTMLElement} */
const inside = (parent, selector) => /** @type {HTMLElement} */ (parent.querySelector(selector));
/** The label's text beside a check box. @type {(input: HTMLInputElement) => Element} */
const labelOf = (input) => /** @type {Element} */ (input.nextElementSibling);

function putWords() {
  header.lang = words.lang;
  hint.lang = words.lang;
  pastePanel.lang = words.lang;
  /** @type {[HTMLButtonElement, string, string][]} */
  const labels = [[newRunButton, words.newRun, words.newRunTitle],
    [tryAgainButton, words.tryAgain, words.tryAgainTitle], [pasteButton, words.paste, words.pasteTitle],
    [saveButton, words.save, words.saveTitle], [toResultsButton, words.toResults, words.toResultsTitle]];
  for (const [button, label, title] of labels) {
    button.textContent = label;
    button.title = title;
  }
  inside(help, 'summary').textContent = words.help;
  inside(help, 'div > div').innerHTML = words.helpText;
  labelOf(screenReader).textContent = words.screenReader;
  element('results').setAttribute('aria-label', words.results);
  element('paste-title').textContent = words.pasteTitleText;
  element('paste-intro').textContent = words.pasteIntro;
  element('paste-read').textContent = words.pasteRead;
  labelOf(pasteCommas).textContent = words.pasteCommas;
  element('paste-type').textContent = words.pasteType;
  element('paste-cancel').textContent = words.pasteCancel;
  pasteLinesList.setAttribute('aria-label', words.pasteLines);
  statusText.textContent = words.starting;
}
putWords();

// The rows to start with, as fitToViewport will likely find them at the largest font (a
// row 18 px high, the header 3 em): a resize at the start costs the first prompt time.
const startRows = Math.max(6, Math.floor(((window.visualViewport?.height ?? window.innerHeight) - 50) / 18));
const terminal = new Terminal({
  cols: 80,
  rows: startRows,
  scrollback: 10000,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  fontSize: 15,
  cursorBlink: true,
  // Standard error's bright red lightened to keep the contrast of normal text (4.5:1).
  theme: { background: '#101418', foreground: '#d8dee4', cursor: '#d8dee4', brightRed: '#ff5f5f' },
});
const box = element('terminal');
terminal.open(box);
// The terminal's own element, which xterm.js makes in open() and exactly its rows high.
const terminalScreen = /** @type {HTMLElement} */ (terminal.element);
terminalScreen.style.display = 'inline-block';
terminalScreen.style.verticalAlign = 'top';

// The 80 columns always in view: the font follows the width, from 15 px down to 7 px,
// and below that the terminal scrolls sideways, keeping the cursor in view. The rows fill
// what the visual viewport (the on-screen keyboard's room left out) has below the header,
// so that the line being typed is never under the keyboard.
const largestFont = 15;
const smallestFont = 7;
const fewestRows = 6;
function fitToViewport() {
  const style = getComputedStyle(box);
  const padding = (side) => parseFloat(style[`padding${side}`]) || 0;
  const width = document.documentElement.clientWidth - padding('Left') - padding('Right');
  const screenWidth = () => terminalScreen.getBoundingClientRect().width;
  let size = terminal.options.fontSize ?? largestFont;
  // The width is (nearly) proportional to the font size; a step or two finds the size.
  for (let step = 0; step < 6; step++) {
    const wanted = Math.max(smallestFont, Math.min(largestFont, Math.floor((size * width / screenWidth()) * 4) / 4));
    if (wanted === size || !(wanted > 0)) break;
    size = wanted;
    terminal.options.fontSize = size;
  }
  while (screenWidth() > width && size > smallestFont) {
    size -= 0.25;
    terminal.options.fontSize = size;
  }
  const rowHeight = terminalScreen.getBoundingClientRect().height / terminal.rows;
  if (!(rowHeight > 0)) return;
  const viewport = window.visualViewport;
  const visibleHeight = viewport ? viewport.height : window.innerHeight;
  const top = box.getBoundingClientRect().top + window.scrollY;
  const room = visibleHeight - top - padding('Top') - padding('Bottom');
  const rows = Math.max(fewestRows, Math.floor(room / rowHeight));
  if (rows !== terminal.rows) terminal.resize(terminal.cols, rows);
  // Whole rows leave up to one row's height free at the bottom; the terminal's box takes
  // it, so that a panel placed below the terminal starts just out of sight, not as a sliver.
  box.style.minHeight = `${Math.max(0, visibleHeight - top)}px`;
  keepCursorInView();
}

function keepCursorInView() {
  if (box.scrollWidth <= box.clientWidth) return;
  const cell = terminalScreen.getBoundingClientRect().width / terminal.cols;
  const x = terminal.buffer.active.cursorX * cell;
  if (x < box.scrollLeft || x + 2 * cell > box.scrollLeft + box.clientWidth) {
    box.scrollLeft = Math.max(0, x - box.clientWidth / 2);
  }
}

let fitPending = false;
function fitSoon() {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => {
    fitPending = false;
    fitToViewport();
  });
}
// Where the panel goes below the terminal (a narrow screen), a completed cycle's results
// are out of sight: a button in the header says so and takes the operator there.
function offerResults() {
  const below = resultsSection.getBoundingClientRect().top >= box.getBoundingClientRect().bottom - 1;
  toResultsButton.hidden = results.store.last === null || !below;
}
const resultsSection = element('results');
toResultsButton.addEventListener('click', () => resultsSection.scrollIntoView({ block: 'start' }));

fitToViewport();
window.addEventListener('resize', fitSoon);
window.addEventListener('resize', offerResults);
window.visualViewport?.addEventListener('resize', fitSoon);
// The header's height changes with its words, and the hint comes and goes.
const resized = new ResizeObserver(fitSoon);
resized.observe(header);
resized.observe(hint);
terminal.onCursorMove(keepCursorInView);
// A tap anywhere on the terminal focuses it, which brings up an on-screen keyboard.
box.addEventListener('click', () => terminal.focus());

// Keys the page takes from the terminal: Ctrl+V and Cmd+V (with or without Shift) are the
// browser's paste rather than ^V; Tab and Shift+Tab move between the page's controls.
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type !== 'keydown') return !(event.key === 'Tab' || isPasteKey(event));
  return !(isPasteKey(event) || (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey));
});
function isPasteKey(event) {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'v';
}

// Every paste into the terminal comes here, before the terminal sees it.
terminalScreen.addEventListener('paste', (event) => {
  event.preventDefault();
  event.stopImmediatePropagation();
  pasted(event.clipboardData?.getData('text/plain') ?? '');
}, true);

// Pasted text, as keys: control characters other than TAB and the line ends go (a pasted
// ^C or ^D is no key of the operator's); each line ends with a line end that the line
// editor never holds back. A paste whose lines would be read otherwise than they look
// goes to the paste panel, to be seen before it is typed.
function pasted(text) {
  if (!running) return;
  const clean = cleanPaste(text);
  if (clean === '') return;
  const lines = clean.split('\n');
  const complete = lines.slice(0, -1);
  if (complete.some((line) => lineTrap(line) !== null)) {
    openPastePanel(clean, words.pasteHeld);
    return;
  }
  session.input(clean);
  terminal.focus();
}

function cleanPaste(text) {
  return text.replace(/\r\n?/g, '\n').replace(/[\x00-\x08\x0b-\x1f\x7f-\x9f]/g, '');
}

const pasteLines = (text) => {
  const lines = cleanPaste(text).split('\n');
  if (lines.at(-1) === '') lines.pop();
  return pasteCommas.checked ? lines.map(withDecimalPoint) : lines;
};

function openPastePanel(text = '', note = '') {
  pasteText.value = text;
  pasteCommas.checked = false;
  showPasteLines(note);
  if (!pastePanel.open) pastePanel.showModal();
  (text === '' ? element('paste-read') : pasteText).focus();
}

function showPasteLines(note = '') {
  const lines = pasteLines(pasteText.value);
  const shown = 200;
  pasteLinesList.replaceChildren(...lines.slice(0, shown).map((line) => {
    const item = document.createElement('li');
    item.textContent = line.replace(/\t/g, ' ');
    return item;
  }));
  if (lines.length > shown) {
    const more = document.createElement('li');
    more.textContent = words.pasteMore(lines.length - shown);
    more.style.listStyle = 'none';
    pasteLinesList.append(more);
  }
  const commas = lines.filter((line) => withDecimalPoint(line) !== line).length;
  element('paste-note').textContent = [note, words.pasteCount(lines.length), commas > 0 ? words.pasteCommaNote(commas) : '']
    .filter(Boolean).join(' ');
  /** @type {HTMLButtonElement} */ (element('paste-type')).disabled = lines.length === 0 || !running;
}

pasteButton.addEventListener('click', () => openPastePanel());
pasteText.addEventListener('input', () => showPasteLines());
pasteCommas.addEventListener('change', () => showPasteLines());
element('paste-read').addEventListener('click', async () => {
  try {
    pasteText.value = await navigator.clipboard.readText();
    showPasteLines();
  } catch {
    element('paste-note').textContent = words.pasteNoClipboard;
  }
  pasteText.focus();
});
element('paste-type').addEventListener('click', () => {
  const lines = pasteLines(pasteText.value);
  pastePanel.close();
  if (running && lines.length > 0) session.input(lines.map((line) => `${line}\n`).join(''));
  terminal.focus();
});
pastePanel.addEventListener('close', () => terminal.focus());

screenReader.addEventListener('change', () => {
  terminal.options.screenReaderMode = screenReader.checked;
});

function showHint(text) {
  hint.textContent = text;
  if (hint.hidden) {
    hint.hidden = false;
    fitSoon();
  }
}
function clearHint() {
  if (hint.hidden) return;
  hint.hidden = true;
  hint.textContent = '';
  fitSoon();
}

// A typed line that the program would read otherwise than it looks: held back once,
// with its hint.
function holdTrap(text) {
  const trap = lineTrap(text);
  if (trap === null) return false;
  showHint(words.holds[trap](text));
  return true;
}

let transcript = null;
let session = null;
let running = false;
let starting = false;
/** @type {{ lines: string[], failed: string } | null} what a try again types, after a typo ended a run */
let retry = null;

// Everything written so far has reached the screen's buffer.
const flushed = () => new Promise((resolve) => terminal.write('', () => resolve(undefined)));

function setControls() {
  newRunButton.disabled = running || starting;
  saveButton.disabled = running || starting || transcript === null;
  pasteButton.disabled = !running;
  tryAgainButton.hidden = retry === null;
  tryAgainButton.disabled = running || starting || retry === null;
}

/**
 * A new run; `replay`: lines typed in at its start, as a paste would type them.
 * @param {{ lines: string[], failed: string } | null} [replay]
 */
async function startRun(replay = null) {
  if (running || starting) return;
  starting = true;
  setControls();
  // The page's first run finds a fresh terminal; any later one clears the screen.
  if (transcript !== null) {
    await flushed();
    terminal.reset();
  }
  clearHint();
  transcript = new Transcript(new Date());
  session = new TerminalConsole(terminal, transcript, {
    hold: (text) => holdTrap(text),
    readEnded: clearHint,
    recall: replay?.failed ?? null,
  });
  starting = false;
  running = true;
  retry = null;
  setControls();
  statusText.textContent = replay ? words.retrying(replay.failed) : words.running;
  terminal.focus();
  if (replay) session.input(replay.lines.map((line) => `${line}\n`).join(''));
  let ending;
  try {
    const module = await moduleReady;
    // The program keeps its record of each cycle for the results panel.
    const recording = results.recording(page.runs + 1);
    const io = { ...session.io(), ...recording, args: ['testg', ...recording.args] };
    const status = await runProgram(module, firstPromptWatched(io));
    ending = { text: words.ended(status), status };
  } catch (error) {
    if (!(error instanceof Interrupted)) {
      // A browser that cannot run the module, or a fault in it: said on the screen.
      running = false;
      setControls();
      statusText.textContent = words.cannotRun;
      terminal.write(`\r\n\x1b[91m${String(error)}\x1b[39m\r\n`);
      return;
    }
    ending = { text: words.interrupted, status: null };
  }
  session.discardInput();
  results.runEnded();
  running = false;
  if (pastePanel.open) pastePanel.close();
  clearHint();
  // A run that a line it could not read ended (its report, a status other than 0) can
  // be tried again from that line.
  if (ending.status !== 0 && ending.status !== null && session.lastEnd === 'line') {
    retry = { lines: session.lines.slice(0, -1), failed: /** @type {string} */ (session.lines.at(-1)) };
  }
  if (session.column !== 0) session.show('\r\n');
  terminal.write(statusColour);
  session.show(`${retry ? words.againTry(ending.text) : words.again(ending.text)}\r\n`);
  terminal.write(defaultColour);
  statusText.textContent = retry ? `${ending.text}; ${words.failed(retry.failed)}` : ending.text;
  setControls();
  page.lastStatus = ending.status;
  page.runs++;
}

// The first time a read waits, the first prompt is on the screen once it is painted.
function firstPromptWatched(io) {
  if (page.firstPromptAt !== null) return io;
  const read = io.read;
  return {
    ...io,
    read(room) {
      const got = read(room);
      if (got instanceof Promise && page.firstPromptAt === null) {
        page.firstPromptAt = 0;
        flushed().then(() => requestAnimationFrame(() => { page.firstPromptAt = performance.now(); }));
      }
      return got;
    },
  };
}

function save() {
  if (transcript === null || running) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([transcript.text()], { type: 'text/plain' }));
  link.download = transcript.fileName();
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  terminal.focus();
}

const tryAgain = () => {
  if (retry !== null) startRun(retry);
};

terminal.onData((data) => {
  if (running) {
    session.input(data);
  } else if (data === '\r') {
    startRun();
  } else if (data === 's' || data === 'S') {
    save();
  } else if (data === 'r' || data === 'R') {
    tryAgain();
  }
});
newRunButton.addEventListener('click', () => startRun());
tryAgainButton.addEventListener('click', tryAgain);
saveButton.addEventListener('click', save);

// What tests and the benchmark look at and drive.
const page = {
  terminal,
  runs: 0,
  /** @type {number | null | undefined} the last run's exit status, null when interrupted */
  lastStatus: undefined,
  /** @type {number | null} when the first prompt was painted (performance.now()) */
  firstPromptAt: null,
  async screenLines() {
    await flushed();
    return bufferLines(terminal.buffer.active);
  },
  // The program waits in a read for the operator's line.
  reading: () => running && session.reading,
  // The lines delivered to the program in this run.
  typedLines: () => [...session.lines],
  transcriptText: () => transcript.text(),
  transcriptName: () => transcript.fileName(),
  // The record of every cycle of this page, as the program wrote it, and as CSV.
  recordText: () => new TextDecoder().decode(results.store.bytes()),
  recordCsv: () => results.store.csv(),
  results,
  // Runs the module on `input` with no terminal and no screen: each read takes one line
  // (a Promise per read when `suspending`, as at the console). Returns the status, the
  // output and the milliseconds taken.
  async runInput(input, { suspending = true } = {}) {
    const bytes = new TextEncoder().encode(input);
    let at = 0;
    const chunks = [];
    const nextLine = (room) => {
      const lineFeed = bytes.indexOf(10, at);
      const stop = Math.min(lineFeed < 0 ? bytes.length : lineFeed + 1, at + room);
      const line = bytes.subarray(at, stop);
      at = stop;
      return line;
    };
    const io = {
      terminal: false,
      read: (room) => (suspending ? Promise.resolve(nextLine(room)) : nextLine(room)),
      stdout: (b) => chunks.push(b),
      stderr: (b) => chunks.push(b),
    };
    const started = performance.now();
    const status = await runProgram(await moduleReady, io);
    const ms = performance.now() - started;
    return { status, ms, outputBytes: chunks.reduce((n, c) => n + c.length, 0) };
  },
};
window.testg = page;

// The site's service worker and the offer of a new build (nothing for the one-file page).
page.site = installSite({
  language: navigator.language, before: hint, shown: fitSoon,
  busy: () => running && session.lines.length > 0,
});

const moduleReady = window.testgModule.then((module) => {
  const missing = missingImports(module);
  if (missing.length > 0) throw new Error(`the module needs imports this page lacks: ${missing.join(', ')}`);
  return module;
});
startRun();
