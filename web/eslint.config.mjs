// ESLint's recommended rules over all of web/ (scripts/lint eslint), each file with the
// globals of where it runs: the page's modules in a browser, the build scripts and the
// tests in Node (the browser tests also hand functions to the page, which run there), the
// service worker in its own scope.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    // An argument named with a leading underscore is unused on purpose (a WASI import's
    // whole signature), and so is a property taken out of an object to leave the rest.
    rules: { 'no-unused-vars': ['error', { argsIgnorePattern: '^_', ignoreRestSiblings: true }] },
  },
  { files: ['src/**/*.mjs'], languageOptions: { globals: globals.browser } },
  { files: ['*.mjs', 'test/**/*.mjs', 'site/icons.mjs'], languageOptions: { globals: globals.node } },
  { files: ['browser/**/*.mjs'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  { files: ['site/sw.js'], languageOptions: { sourceType: 'script', globals: globals.serviceworker } },
];
