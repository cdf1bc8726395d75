// The page: one terminal, the program run at it, and what follows a run (its status line,
// a new run, the session saved as text).

import { runProgram, missingImports, Interrupted } from './runner.mjs';
import { TerminalConsole } from './console.mjs';
import { Transcript, bufferLines } from './transcript.mjs';

// Filled in when the page is built: the module, base64, and the terminal emulator.
/* global TESTG_WASM_BASE64, Terminal */

const statusColour = '\x1b[36m';
const defaultColour = '\x1b[39m';

function decodeBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

const terminal = new Terminal({
  cols: 80,
  rows: 30,
  scrollback: 10000,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  fontSize: 15,
  cursorBlink: true,
  theme: { background: '#101418', foreground: '#d8dee4', cursor: '#d8dee4' },
});
terminal.open(document.getElementById('terminal'));
fitRowsToWindow();
window.addEventListener('resize', fitRowsToWindow);
terminal.focus();

// The terminal keeps its 80 columns and takes as many rows as the window has room for
// below the header (24 at the least), so that a whole cycle shows at once where it can.
function fitRowsToWindow() {
  const screen = terminal.element.querySelector('.xterm-screen');
  const rowHeight = screen.getBoundingClientRect().height / terminal.rows;
  if (!(rowHeight > 0)) return;
  const container = document.getElementById('terminal');
  const padding = container.getBoundingClientRect().height - screen.getBoundingClientRect().height;
  const room = window.innerHeight - container.getBoundingClientRect().top - padding;
  const rows = Math.max(24, Math.floor(room / rowHeight));
  if (rows !== terminal.rows) terminal.resize(terminal.cols, rows);
}

const statusText = document.getElementById('status');
const newRunButton = document.getElementById('new-run');
const saveButton = document.getElementById('save');

let moduleReady = null;
let transcript = null;
let session = null;
let running = false;

// Everything written so far has reached the screen's buffer.
const flushed = () => new Promise((resolve) => terminal.write('', resolve));

async function startRun() {
  await flushed();
  terminal.reset();
  transcript = new Transcript(new Date());
  session = new TerminalConsole(terminal, transcript);
  running = true;
  newRunButton.disabled = true;
  statusText.textContent = 'running';
  terminal.focus();
  let ending;
  try {
    const status = await runProgram(await moduleReady, firstPromptWatched(session.io()));
    ending = { text: `end of run, exit status ${status}`, status };
  } catch (error) {
    if (!(error instanceof Interrupted)) {
      // A browser that cannot run the module, or a fault in it: said on the screen.
      running = false;
      statusText.textContent = 'the program cannot run in this browser';
      terminal.write(`\r\n\x1b[91m${String(error)}\x1b[39m\r\n`);
      throw error;
    }
    ending = { text: 'run interrupted (Ctrl-C)', status: null };
  }
  session.discardInput();
  running = false;
  if (session.column !== 0) session.show('\r\n');
  terminal.write(statusColour);
  session.show(`--- ${ending.text}: Enter for a new run, S to save the session ---\r\n`);
  terminal.write(defaultColour);
  statusText.textContent = ending.text;
  newRunButton.disabled = false;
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
  if (transcript === null) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([transcript.text()], { type: 'text/plain' }));
  link.download = transcript.fileName();
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  terminal.focus();
}

terminal.onData((data) => {
  if (running) {
    session.input(data);
  } else if (data === '\r') {
    startRun();
  } else if (data === 's' || data === 'S') {
    save();
  }
});
newRunButton.addEventListener('click', () => { if (!running) startRun(); });
saveButton.addEventListener('click', save);

// What tests and the benchmark look at and drive.
const page = {
  terminal,
  runs: 0,
  lastStatus: undefined,
  firstPromptAt: null,
  async screenLines() {
    await flushed();
    return bufferLines(terminal.buffer.active);
  },
  // The program waits in a read for the operator's line.
  reading: () => running && session.waiting !== null,
  transcriptText: () => transcript.text(),
  transcriptName: () => transcript.fileName(),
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

moduleReady = WebAssembly.compile(decodeBase64(TESTG_WASM_BASE64)).then((module) => {
  const missing = missingImports(module);
  if (missing.length > 0) throw new Error(`the module needs imports this page lacks: ${missing.join(', ')}`);
  return module;
});
startRun();
