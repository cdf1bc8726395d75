// Builds the one-file page: node build-page.mjs MODULE.wasm OUT.html [--testing]
//
// MODULE.wasm is testg's module after wasm-opt --asyncify. The page holds it, and one
// script that esbuild bundles and minifies from the page's entry module (src/main.mjs,
// or with --testing src/testing.mjs, which adds the tests' hooks) with everything it
// imports, the terminal emulator (xterm.js, from node_modules) among them. Both are
// gzip-compressed in base64, as data blocks (script elements of a type other than
// JavaScript's) that the page unpacks with the browser's DecompressionStream. xterm.js's
// style sheet is in the page as it is.
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync, constants } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';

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
  .replace('/*SCRIPT*/', () => packed(Buffer.from(script)))
  .replace('/*MODULE*/', () => packed(wasm));
writeFileSync(outPath, html);
console.log(`${outPath}: ${html.length} bytes`);
