// The users' page (TESTG_USER_PAGE, build-wasm/testg.html: no test hooks), in the engine
// TESTG_ENGINE (engines.mjs), read as a person reads it: from what the screen shows.
// scripts/web-check and scripts/web-engines set TESTG_USER_PAGE; without it these tests
// are skipped.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { engineName, startEngine } from './engines.mjs';
import { until } from './launch.mjs';
import { enter, observationPrompt, sizePrompt } from './dialogue.mjs';

const userPage = process.env.TESTG_USER_PAGE;
const skip = userPage ? false : 'TESTG_USER_PAGE is not set';
const url = userPage ? pathToFileURL(resolve(userPage)).href : '';

let engine = null;
before(async () => {
  if (skip) return;
  engine = await startEngine();
  console.log(`${engineName}: ${engine.version}`);
});
after(async () => engine?.close());

// The terminal's rows as drawn, the blanks of each row's end left out.
const drawnRows = (tab) => tab.evaluate(() => [...document.querySelectorAll('#terminal .xterm-rows > div')]
  .map((row) => (row.textContent ?? '').replace(/\u00a0/g, ' ').trimEnd()));
const lastDrawn = async (tab) => (await drawnRows(tab)).filter((row) => row !== '').at(-1);

test('the users\' page has no test hooks, and its program reads what is typed', { skip }, async () => {
  const tab = await engine.open(url);
  await until(tab, () => document.querySelector('#terminal .xterm-rows') !== null, 'the terminal');
  const at = async (prompt) => {
    const deadline = Date.now() + 60000;
    while ((await lastDrawn(tab)) !== prompt) {
      if (Date.now() > deadline) throw new Error(`no ${prompt} on the screen: ${JSON.stringify(await drawnRows(tab))}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  await at(sizePrompt);
  await tab.keys(['6', enter]);
  await at(observationPrompt);
  assert.deepEqual(await tab.evaluate(() => [typeof window.testg, typeof window.testgModule]), ['undefined', 'object']);
  assert.deepEqual(await tab.errors(), []);
});
