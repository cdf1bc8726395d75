// Builds the one-file page: node build-page.mjs MODULE.wasm OUT.html [--testing]
//
// MODULE.wasm is testg's module after wasm-opt --asyncify. The page holds it, and one
// script that esbuild bundles and minifies from the page's entry module (src/main.mjs,
// or with --testing src/testing.mjs, which adds the tests' hooks) with everything it
// imports, the terminal emulator (xterm.js, from node_modules) among them. Both are
// gzip-compressed in base64, as data blocks (script elements of a type other than
// JavaScript's) that the page unpacks with the browser's DecompressionStream. xterm.js's
// style sheet is in the page as it is.
//
// The page's first screen is in the HTML, drawn before any script runs: the build runs
// the module at a terminal up to its first read, checks that what it wrote is what the
// native program writes there (the start of every golden session) and is text that the
// first screen can draw, and puts those rows, the cursor after them and the header's
// words into the page, in both languages: a one-line script in the head chooses between
// them as the page's script will (Italian where scripts are off). The terminal replaces the first screen once the program
// has written the same rows to it.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { gzipSync, constants } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';
import { runProgram } from './src/runner.mjs';
import { languageOf, pageWords } from './src/words.mjs';
import { narrowColumns } from './src/layout.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [wasmPath, outPath, ...options] = process.argv.slice(2);
if (!wasmPath || !outPath || options.some((o) => o !== '--testing')) {
  console.error('usage: node build-page.mjs MODULE.wasm OUT.html [--testing]');
  process.exit(2);
}
const read = (path) => readFileSync(join(here, path), 'utf8');

const wasm = readFileSync(wasmPath);
const module = new WebAssembly.Module(wasm);
const names = WebAssembly.Module.exports(module).map((e) => e.name);
for (const needed of ['_start', 'memory', 'asyncify_start_unwind', 'asyncify_start_rewind']) {
  if (!names.includes(needed)) throw new Error(`${wasmPath} has no export ${needed}: not built with --asyncify?`);
}

/**
 * What the module writes at a terminal before its first read, as text.
 * @param {WebAssembly.Module} compiled
 */
async function untilFirstRead(compiled) {
  const written = [];
  let failure = null;
  const firstRead = new Promise((resolve) => {
    runProgram(compiled, {
      terminal: true,
      read: () => {
        resolve();
        return new Promise(() => {});
      },
      stdout: (bytes) => written.push(Buffer.from(bytes)),
      stderr: (bytes) => { failure = `it wrote to standard error: ${Buffer.from(bytes)}`; },
    }).then((status) => { failure = `it ended with status ${status} before reading`; resolve(); }, (error) => {
      failure = String(error);
      resolve();
    });
  });
  await firstRead;
  if (failure !== null) throw new Error(`${wasmPath}: the module up to its first read: ${failure}`);
  return Buffer.concat(written).toString('latin1');
}

// The first screen's rows: every line the module wrote, whole, then the cursor's line.
function firstRows(text) {
  const sessions = join(here, '../tests/program/sessions');
  const golden = readdirSync(sessions).filter((n) => n.endsWith('.out')).map((n) => [n, readFileSync(join(sessions, n), 'latin1')]);
  if (golden.length === 0) throw new Error(`no golden sessions in ${sessions}`);
  for (const [name, bytes] of golden) {
    if (!bytes.startsWith(text)) {
      const at = [...text].findIndex((c, i) => c !== bytes[i]);
      throw new Error(`${wasmPath}: what the module writes before its first read differs from the native program's ` +
        `(${name}) at byte ${at}: ${JSON.stringify(text.slice(Math.max(0, at - 20), at + 20))} where it has ` +
        `${JSON.stringify(bytes.slice(Math.max(0, at - 20), at + 20))}`);
    }
  }
  if (!text.endsWith('\r\n')) throw new Error(`${wasmPath}: the first prompt's line is not ended before the first read`);
  const rows = text.slice(0, -2).split('\r\n');
  // Plain characters, each one cell wide, and no row that a narrow terminal would wrap.
  for (const row of rows) {
    if (!/^[ -~]*$/.test(row) || row.length >= narrowColumns) {
      throw new Error(`${wasmPath}: a row the first screen cannot draw as the terminal would: ${JSON.stringify(row)}`);
    }
  }
  return rows;
}

const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
// A word of the page in both languages, the one of the page's language shown.
const bothLanguages = (name) => Object.entries(pageWords).map(([language, w]) => {
  if (typeof w[name] !== 'string') throw new Error(`page.html: no word ${name}`);
  return `<span lang="${language}">${escaped(w[name])}</span>`;
}).join('');
const rows = firstRows(await untilFirstRead(module));
// The last row, the first prompt, is timed by the browser as it is painted (Element Timing).
const firstScreen = [
  '<label id="first-screen" for="first-input"><span class="rows">',
  ...rows.map((row, i) => `<span${i === rows.length - 1 ? ' elementtiming="first-prompt"' : ''}>${escaped(row)}</span>`),
  '<span class="cursor-row"><textarea id="first-input" rows="1" autofocus spellcheck="false" autocomplete="off" ' +
    'autocapitalize="off" autocorrect="off" enterkeyhint="enter" placeholder=" "></textarea><span class="cursor"> </span></span>',
  '<span class="fill"></span></span></label>',
].join('\n');

// Minified: the less script there is, the sooner the browser has compiled it and the
// page runs.
const bundled = buildSync({
  entryPoints: [join(here, 'src', options.includes('--testing') ? 'testing.mjs' : 'main.mjs')],
  bundle: true,
  format: 'iife',
  minify: true,
  target: 'es2022',
  charset: 'utf8',
  write: false,
  logLevel: 'warning',
});
const script = `"use strict";${bundled.outputFiles[0].text}`;
const packed = (bytes) => gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION }).toString('base64');
const html = read('src/page.html')
  .replace('/*XTERM_CSS*/', () => read('node_modules/@xterm/xterm/css/xterm.css'))
  .replace('<!--FIRST_SCREEN-->', () => firstScreen)
  .replace('/*LANGUAGE*/', () => `document.documentElement.lang = (${languageOf})(navigator.language);`)
  .replace(/<!--WORD:(\w+)-->/g, (_, name) => bothLanguages(name))
  .replace('/*SCRIPT*/', () => packed(Buffer.from(script)))
  .replace('/*MODULE*/', () => packed(wasm));
writeFileSync(outPath, html);
console.log(`${outPath}: ${html.length} bytes`);
