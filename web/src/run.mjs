// The page's runs of the program at its terminal, one at a time: each with its transcript
// and its console; what follows one (its status line, a new run, another try after a
// typo, the session saved as text).

import { runProgram } from './runner.mjs';
import { TerminalConsole, Interrupted } from './console.mjs';
import { Transcript } from './transcript.mjs';
import { saveFile } from './save.mjs';
import { typedKeys } from './held-line.mjs';
import { sampleTyped } from './pasted-lines.mjs';

const statusColour = '\x1b[36m';
const defaultColour = '\x1b[39m';

/** @typedef {{ lines: string[], failed: string }} Retry  what a try again types, after a typo ended a run */
/** @typedef {import('./runner.mjs').RunnerIo} RunnerIo */

/**
 * @typedef {object} RunPlace  where the runs take place and what they tell
 * @property {import('@xterm/xterm').Terminal} terminal
 * @property {import('./words.mjs').PageWords} words
 * @property {import('./results-panel.mjs').ResultsPanel} results the program's record of each cycle goes there
 * @property {Promise<WebAssembly.Module>} module
 * @property {import('./hint.mjs').Hint} hint
 * @property {(text: string, whole?: string) => void} status the header's status line, and its whole text
 *   where the line shows it cut
 * @property {() => void} changed the runs' state changed (the page's controls follow it)
 * @property {() => void} ending a run is ending: what it alone used closes
 * @property {boolean} [touch] a touch screen, whose keyboard has no Up key (its Recall brings
 *   a line back)
 * @property {() => void} [cleared] the screen was cleared for a new run, before its
 *   console is made: the terminal may take other columns then
 * @property {() => void} [waiting] the program waits in a read for the operator's line
 */

export class Runs {
  #place;
  /** @type {'starting' | 'running' | 'ended'} */
  #phase = 'ended';
  /** @type {Transcript | null} */
  #transcript = null;
  /** @type {TerminalConsole | null} */
  #session = null;
  /** @type {Retry | null} */
  #retry = null;
  /** @type {number | null | undefined} the last run's exit status, null when interrupted */
  #lastStatus = undefined;
  #ended = 0;
  // Whether a try again's status has given way to the run's own.
  #retold = false;
  /** @type {string | null} the line that failed, while a try again waits at its prompt */
  #recallable = null;
  /** @param {RunPlace} place */
  constructor(place) {
    this.#place = place;
  }

  get running() {
    return this.#phase === 'running';
  }

  // No run yet, or none since the last ended.
  get idle() {
    return this.#phase === 'ended';
  }

  get transcript() {
    return this.#transcript;
  }

  get session() {
    return this.#session;
  }

  get retry() {
    return this.#retry;
  }

  // The line that ended the run tried again, from when the accepted lines are typed in
  // again until a line is sent at its prompt: a key can bring it back there (Up), and
  // so can the page's Recall, for a screen with no Up key.
  get recallable() {
    return this.#recallable;
  }

  // The line that failed, put back at the prompt for editing: what was typed there goes.
  recall() {
    if (this.#recallable === null) return;
    this.input(`\x15${this.#recallable}`);
    this.#place.terminal.focus();
  }

  get lastStatus() {
    return this.#lastStatus;
  }

  // Runs that have ended, each with its status line.
  get ended() {
    return this.#ended;
  }

  /**
   * Keys typed into the running program.
   * @param {string} keys
   */
  input(keys) {
    if (this.running) /** @type {TerminalConsole} */ (this.#session).input(keys);
  }

  /**
   * A key at the terminal: the running program's, or, once a run has ended, Enter for
   * a new run, S to save the session and R to try again.
   * @param {string} data
   */
  key(data) {
    if (this.running) {
      this.input(data);
    } else if (data === '\r') {
      this.start();
    } else if (data === 's' || data === 'S') {
      this.save();
    } else if (data === 'r' || data === 'R') {
      this.tryAgain();
    }
  }

  tryAgain() {
    if (this.#retry !== null) this.start(this.#retry);
  }

  // The last run's session, saved as text once it has ended.
  save() {
    if (this.#transcript === null || !this.idle) return;
    saveFile(this.#transcript.text(), 'text/plain', this.#transcript.fileName());
    this.#place.terminal.focus();
  }

  /**
   * A new run; `replay`: lines typed in at its start, as a paste would type them.
   * @param {Retry | null} [replay]
   */
  async start(replay = null) {
    if (!this.idle) return;
    const { terminal, words, results, hint } = this.#place;
    this.#phase = 'starting';
    this.#place.changed();
    // The page's first run finds a fresh terminal; any later one clears the screen.
    if (this.#transcript !== null) {
      await flushed(terminal);
      terminal.reset();
      this.#place.cleared?.();
    }
    hint.clear();
    const transcript = new Transcript(new Date());
    const session = new TerminalConsole(terminal, transcript, {
      held: (line) => hint.show(line),
      readEnded: () => {
        hint.clear();
        // The first line typed after those typed in again: the status is the run's own again.
        if (replay !== null && !this.#retold && session.lines.length >= replay.lines.length) {
          this.#retold = true;
          this.#recallable = null;
          this.#place.status(words.running);
          this.#place.changed();
        }
      },
      recall: replay?.failed ?? null,
    });
    this.#transcript = transcript;
    this.#session = session;
    this.#retold = false;
    this.#recallable = replay?.failed ?? null;
    this.#phase = 'running';
    this.#retry = null;
    this.#place.changed();
    const touch = this.#place.touch ?? false;
    if (replay) this.#place.status(words.retrying(replay.failed, false, touch), words.retrying(replay.failed, true, touch));
    else this.#place.status(words.running);
    terminal.focus();
    if (replay) session.input(typedKeys(replay.lines));
    /** @type {{ text: string, status: number | null, fault?: unknown }} */
    let ending;
    try {
      const module = await this.#place.module;
      // The program keeps its record of each cycle for the results panel.
      const recording = results.recording(() => sampleTyped(session.delivered));
      /** @type {RunnerIo} */
      const io = {
        ...session.io(), ...recording, args: ['testg', ...recording.args],
        read: (room) => {
          const got = session.read(room);
          if (got instanceof Promise) this.#place.waiting?.();
          return got;
        },
      };
      const status = await runProgram(module, io);
      ending = { text: words.ended(status), status };
    } catch (error) {
      // A browser that cannot run the module, or a fault in it, ends the run as any other
      // end does, and is said on the screen.
      ending = error instanceof Interrupted ? { text: words.interrupted, status: null }
        : { text: words.cannotRun, status: null, fault: error };
    }
    session.discardInput();
    results.runEnded();
    this.#recallable = null;
    this.#phase = 'ended';
    this.#place.ending();
    hint.clear();
    if ('fault' in ending) {
      this.#place.status(ending.text);
      terminal.write(`\r\n\x1b[91m${String(ending.fault)}\x1b[39m\r\n`);
      this.#place.changed();
      return;
    }
    // A run that a line it could not read ended (its report, a status other than 0) can
    // be tried again from that line.
    if (ending.status !== 0 && ending.status !== null && session.lastEnd === 'line') {
      this.#retry = { lines: session.lines.slice(0, -1), failed: /** @type {string} */ (session.lines.at(-1)) };
    }
    if (session.column !== 0) session.show('\r\n');
    terminal.write(statusColour);
    session.show(`${words.endLine(ending.status, this.#retry !== null)}\r\n`);
    terminal.write(defaultColour);
    if (this.#retry) {
      this.#place.status(`${ending.text}; ${words.failed(this.#retry.failed)}`, `${ending.text}; ${words.failed(this.#retry.failed, true)}`);
    } else {
      this.#place.status(ending.text);
    }
    this.#lastStatus = ending.status;
    this.#ended++;
    this.#place.changed();
  }
}

/**
 * Everything written so far has reached the terminal's buffer.
 * @param {import('@xterm/xterm').Terminal} terminal
 * @returns {Promise<void>}
 */
export const flushed = (terminal) => new Promise((resolve) => terminal.write('', () => resolve()));
