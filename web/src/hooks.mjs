// What the page's tests and its benchmark look at and drive, as window.testg. Only the
// tests' build of the page has it (testing.mjs): nothing of the page's own work goes
// through here.

import { runProgram } from './runner.mjs';
import { bufferLines } from './screen-lines.mjs';
import { flushed } from './run.mjs';

/**
 * @param {{ terminal: import('@xterm/xterm').Terminal, runs: import('./run.mjs').Runs,
 *   results: import('./results-panel.mjs').ResultsPanel, module: Promise<WebAssembly.Module>,
 *   firstPrompt: Promise<number> }} page
 */
export function installHooks({ terminal, runs, results, module, firstPrompt }) {
  const session = () => /** @type {import('./console.mjs').TerminalConsole} */ (runs.session);
  const transcript = () => /** @type {import('./transcript.mjs').Transcript} */ (runs.transcript);
  const hooks = {
    terminal,
    results,
    // Runs that have ended, and the last one's exit status (null when interrupted).
    get runs() {
      return runs.ended;
    },
    get lastStatus() {
      return runs.lastStatus;
    },
    /** @type {number | null} when the first prompt was painted (performance.now()) */
    firstPromptAt: null,
    async screenLines() {
      await flushed(terminal);
      return bufferLines(terminal.buffer.active);
    },
    // The program waits in a read for the operator's line.
    reading: () => runs.running && session().reading,
    // The lines delivered to the program in this run.
    typedLines: () => [...session().lines],
    transcriptText: () => transcript().text(),
    transcriptName: () => transcript().fileName(),
    // The record of every cycle of this page, as the program wrote it, and as CSV.
    recordText: () => new TextDecoder().decode(results.store.bytes()),
    recordCsv: () => results.store.csv(),
    /**
     * Runs the module on `input` with no terminal and no screen: each read takes one line
     * (a Promise per read when `suspending`, as at the console). Returns the status, the
     * bytes of output and the milliseconds taken.
     * @param {string} input
     * @param {{ suspending?: boolean }} [options]
     */
    async runInput(input, { suspending = true } = {}) {
      const bytes = new TextEncoder().encode(input);
      let at = 0;
      let outputBytes = 0;
      const nextLine = (/** @type {number} */ room) => {
        const lineFeed = bytes.indexOf(10, at);
        const stop = Math.min(lineFeed < 0 ? bytes.length : lineFeed + 1, at + room);
        const line = bytes.subarray(at, stop);
        at = stop;
        return line;
      };
      const io = {
        terminal: false,
        read: (/** @type {number} */ room) => (suspending ? Promise.resolve(nextLine(room)) : nextLine(room)),
        stdout: (/** @type {Uint8Array} */ b) => { outputBytes += b.length; },
        stderr: (/** @type {Uint8Array} */ b) => { outputBytes += b.length; },
      };
      const started = performance.now();
      const status = await runProgram(await module, io);
      return { status, ms: performance.now() - started, outputBytes };
    },
  };

  firstPrompt.then((at) => { hooks.firstPromptAt = at; });
  window.testg = hooks;
}
