// The dialogue's steps as the browser tests take them: its prompts and the road session,
// waiting for a prompt and typing at it, the end of a run, and the native program at a
// pseudo-terminal for the same keys. Each helper takes a tab of engines.mjs (or anything
// with its evaluate and keys).
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { until } from './launch.mjs';
import { visibleLines } from '../src/screen-lines.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export const road = ['10.02', '10.05', '9.98', '10.01', '10.5', '9.99'];
export const sizePrompt = 'DIGITARE LA TAGLIA DEL CAMPIONE....';
export const observationPrompt = 'DELLE OSSERVAZIONI....';
export const levelPrompt = 'TEST (0.01 OPPURE 0.05)....';
export const closingPrompt = '                  0......PER USCIRE';
export const roadMean = '               MEDIA...........M =       10.091666666666670';
export const enter = { key: 'Enter' };
export const typedRoad = road.flatMap((v) => [v, enter]);

// The road's prompts, each with what is typed there; `observations` at the second.
export const roadSteps = (observations) => [
  [sizePrompt, ['6', enter]],
  [observationPrompt, observations],
  [levelPrompt, ['0.05', enter]],
  [closingPrompt, ['0', enter]],
];

// The native program (TESTG_NATIVE) at a pseudo-terminal: each step waits for its text,
// then types.
export function atPseudoTerminal(steps) {
  const result = JSON.parse(execFileSync(join(here, 'pty-session.py'), [process.env.TESTG_NATIVE], {
    input: JSON.stringify(steps.map(([text, keys]) => [`${text}\n`, keys])),
  }).toString());
  return { status: result.status, lines: visibleLines(result.screen) };
}

// The road's cycle at the native program's pseudo-terminal, then 0 to end the run.
export const nativeRoad = () => atPseudoTerminal([
  [sizePrompt, '6\r'], [observationPrompt, road.map((v) => `${v}\r`).join('')],
  [levelPrompt, '0.05\r'], [closingPrompt, '0\r'],
]);

export const screen = (tab) => tab.evaluate(() => window.testg.screenLines());

// The screen without the page's status line, as far as the program wrote on it.
export const programLines = (lines) => visibleLines(lines.slice(0, -1).join('\n'));

// Waits until the program reads with `prompt` as the last line before the cursor's.
export async function waitForPrompt(tab, prompt) {
  await until(tab, (p) => window.testg.reading() &&
    window.testg.screenLines().then((lines) => lines.at(-1) === p), `the prompt ${prompt}`, prompt);
}

// The page's steps: a prompt, then what is typed there.
export async function drive(tab, steps) {
  for (const [prompt, typed] of steps) {
    await waitForPrompt(tab, prompt);
    await tab.keys(typed);
  }
}

// The sample's size typed at its prompt: the tab then waits at the observations' prompt.
export async function toObservations(tab, size = '6') {
  await drive(tab, [[sizePrompt, [size, enter]]]);
  await waitForPrompt(tab, observationPrompt);
}

// Waits for the end of run number `runs`; its screen and exit status.
export async function runEnded(tab, runs = 1) {
  await until(tab, (n) => window.testg.runs >= n, 'the end of the run', runs);
  const lines = await screen(tab);
  return { lines, status: await tab.evaluate(() => window.testg.lastStatus) };
}

// The site's service worker has kept its files and controls the page.
export async function installed(tab) {
  await tab.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await until(tab, () => navigator.serviceWorker.controller !== null, 'the service worker controlling the page');
}

// A plain static web server on 127.0.0.1 that serves `file` as /testg.html and nothing
// else; resolves with the page's address and a close.
export async function serve(file) {
  const bytes = readFileSync(file);
  const server = createServer((request, response) => {
    const found = request.url === '/testg.html';
    response.writeHead(found ? 200 : 404, { 'Content-Type': 'text/html' });
    response.end(found ? bytes : '');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', () => r(undefined)));
  return {
    url: `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}/testg.html`,
    close: () => {
      server.closeAllConnections();
      server.close();
    },
  };
}
