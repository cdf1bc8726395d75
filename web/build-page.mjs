// Builds the one-file page: node build-page.mjs MODULE.wasm OUT.html
//
// MODULE.wasm is testg's module after wasm-opt --asyncify. The page holds it, and a script
// of the terminal emulator (xterm.js, from node_modules) and the page's own modules, each
// inside a function of its own so that no name is shared but those the modules import
// from each other, minified with esbuild. Both are gzip-compressed in base64, as data
// blocks (script elements of a type other than JavaScript's) that the page unpacks with
// the browser's DecompressionStream. xterm.js's style sheet is in the page as it is.
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync, constants } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { transformSync } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const [wasmPath, outPath] = process.argv.slice(2);
if (!wasmPath || !outPath) {
  console.error('usage: node build-page.mjs MODULE.wasm OUT.html');
  process.exit(2);
}
const read = (path) => readFileSync(join(here, path), 'utf8');

// xterm.js as an ES module ends with `export{X as Terminal};`.
function terminalEmulator() {
  const source = read('node_modules/@xterm/xterm/lib/xterm.mjs').replace(/\n\/\/# sourceMappingURL=.*\s*$/, '');
  const exported = /export\s*\{\s*([\w$]+)\s+as\s+Terminal\s*\}\s*;?\s*$/;
  if (!exported.test(source) || /\bimport\s*\(|\bimport\.meta|(^|[;}])\s*import\s*[{*"']/.test(source.replace(exported, ''))) {
    throw new Error('xterm.mjs is not laid out as this build expects');
  }
  return `const Terminal = (() => {\n"use strict";\n${source.replace(exported, 'return $1;')}\n})();`;
}

// The page's modules in dependency order. Each may import only from the ones before it,
// by `import { a, b } from './x.mjs';` lines, and export by `export` before a declaration.
const modules = ['wasi.mjs', 'runner.mjs', 'line-editor.mjs', 'held-line.mjs', 'pasted-lines.mjs', 'save.mjs',
  'transcript.mjs', 'screen-lines.mjs', 'console.mjs', 'words.mjs', 'dom.mjs', 'layout.mjs', 'hint.mjs', 'paste-panel.mjs',
  'record.mjs', 'kept-record.mjs', 'strip-plot.mjs', 'results-panel.mjs', 'site.mjs', 'run.mjs', 'hooks.mjs', 'help.mjs', 'page.mjs'];
function pageModules() {
  const parts = [];
  const exportsOf = new Map();
  for (const name of modules) {
    let source = read(`src/${name}`);
    const imports = [];
    source = source.replace(/^import\s*\{([^}]*)\}\s*from\s*'\.\/([\w.-]+)';\n/gm, (_, names, from) => {
      if (!exportsOf.has(from)) throw new Error(`${name} imports ${from}, which does not come before it`);
      for (const n of names.split(',').map((s) => s.trim()).filter(Boolean)) {
        if (!exportsOf.get(from).includes(n)) throw new Error(`${from} does not export ${n}`);
        imports.push(`const ${n} = modules[${JSON.stringify(from)}].${n};`);
      }
      return '';
    });
    if (/^[ \t]*(import[ \t]*[{*'"]|export[ \t]+(default|\{|\*))/m.test(source)) throw new Error(`${name}: an import or export this build does not handle`);
    const names = [];
    source = source.replace(/^export\s+((?:async\s+)?function\*?|class|const|let)\s+([\w$]+)/gm, (_, kind, n) => {
      names.push(n);
      return `${kind} ${n}`;
    });
    exportsOf.set(name, names);
    parts.push(`modules[${JSON.stringify(name)}] = (() => {\n${imports.join('\n')}\n${source}\nreturn { ${names.join(', ')} };\n})();`);
  }
  return `const modules = {};\n${parts.join('\n')}`;
}

const wasm = readFileSync(wasmPath);
const module = new WebAssembly.Module(wasm);
const names = WebAssembly.Module.exports(module).map((e) => e.name);
for (const needed of ['_start', 'memory', 'asyncify_start_unwind', 'asyncify_start_rewind']) {
  if (!names.includes(needed)) throw new Error(`${wasmPath} has no export ${needed}: not built with --asyncify?`);
}

// The page's modules minified (xterm.js comes so): the less script there is, the sooner
// the browser has compiled it and the page runs.
const ownScript = transformSync(pageModules(), { minify: true, target: 'es2022', charset: 'utf8' }).code;
const script = ['"use strict";', terminalEmulator(), ownScript].join('\n');
const packed = (bytes) => gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION }).toString('base64');
const html = read('src/page.html')
  .replace('/*XTERM_CSS*/', () => read('node_modules/@xterm/xterm/css/xterm.css'))
  .replace('/*SCRIPT*/', () => packed(Buffer.from(script)))
  .replace('/*MODULE*/', () => packed(wasm));
writeFileSync(outPath, html);
console.log(`${outPath}: ${html.length} bytes`);
