// Builds the site: node build-site.mjs PAGE.html OUT-DIRECTORY
//
// PAGE.html is the one-file page (build-page.mjs). The site is that page as index.html,
// with a web app manifest, icons and a service worker beside it, for any static host:
// the first visit keeps the files in the browser and later ones need no network. The
// page's Content-Security-Policy allows nothing from outside its own folder: its scripts
// by their hashes (the head's choice of language, the loader, and the script it unpacks
// and runs), the module's
// compilation, and styles in the page (the terminal emulator sets its own).
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { icon } from './site/icons.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [pagePath, outDir] = process.argv.slice(2);
if (!pagePath || !outDir) {
  console.error('usage: node build-site.mjs PAGE.html OUT-DIRECTORY');
  process.exit(2);
}
const page = readFileSync(pagePath, 'utf8');

const sha256 = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;
// The page's own script elements: the choice of language and the loader.
const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
if (scripts.length !== 2) throw new Error(`${pagePath}: ${scripts.length} script elements, not the language and the loader`);
// The page's script, which the loader unpacks into a script element of its own.
const packed = /<script type="application\/octet-stream" id="packed-script">([A-Za-z0-9+/=]+)<\/script>/.exec(page);
if (!packed) throw new Error(`${pagePath}: no packed script`);
const unpacked = gunzipSync(Buffer.from(packed[1], 'base64')).toString('utf8');

const icons = [
  { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any', bytes: icon(192) },
  { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any', bytes: icon(512) },
  { src: 'icon-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable', bytes: icon(512, { maskable: true }) },
];

const colour = '#101418';
const manifest = JSON.stringify({
  id: './',
  name: 'testg: test G per errori grossolani',
  short_name: 'testg',
  description: 'Il test G per errori grossolani in osservazioni ripetute, senza rete. ' +
    'The G test for gross errors in repeated observations, with no network.',
  lang: 'it',
  dir: 'ltr',
  translations: {
    en: { name: 'testg: G test for gross errors', short_name: 'testg',
      description: 'The G test for gross errors in repeated survey observations, with no network.' },
  },
  start_url: './',
  scope: './',
  display: 'standalone',
  orientation: 'any',
  background_color: colour,
  theme_color: colour,
  categories: ['education', 'utilities'],
  icons: icons.map(({ bytes, ...entry }) => entry),
}, null, 2) + '\n';

// The build: a new one whenever the page or an icon changes, and with it a new sw.js,
// which is how the browser learns of it.
const hash = createHash('sha256').update(page);
for (const i of icons) hash.update(i.bytes);
const build = hash.digest('hex').slice(0, 16);

const policy = [
  "default-src 'self'",
  `script-src ${scripts.map(sha256).join(' ')} ${sha256(unpacked)} 'wasm-unsafe-eval'`,
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:",
  "connect-src 'self'",
  "worker-src 'self'",
  "manifest-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
const head = [
  `<meta http-equiv="Content-Security-Policy" content="${policy}">`,
  `<meta name="testg-build" content="${build}">`,
  `<meta name="theme-color" content="${colour}">`,
  '<link rel="manifest" href="manifest.webmanifest">',
  '<link rel="icon" href="icon-192.png" sizes="192x192" type="image/png">',
  '<link rel="apple-touch-icon" href="icon-192.png">',
].join('\n');
const iconLink = '<link rel="icon" href="data:,">';
if (!page.includes(iconLink)) throw new Error(`${pagePath}: no ${iconLink} to replace`);
// The policy comes first in the head, before anything it governs.
const index = page.replace('<meta charset="utf-8">', (m) => `${m}\n${head.split('\n')[0]}`)
  .replace(iconLink, head.split('\n').slice(1).join('\n'));
if (!index.includes('Content-Security-Policy')) throw new Error(`${pagePath}: no <meta charset="utf-8"> to follow`);

const files = ['index.html', 'manifest.webmanifest', ...icons.map((i) => i.src)];
const worker = readFileSync(join(here, 'site/sw.js'), 'utf8')
  .replace('/*BUILD*/', build)
  .replace('/*FILES*/[]', JSON.stringify(files));

rmSync(outDir, { recursive: true, force: true });
mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, 'index.html'), index);
writeFileSync(join(outDir, 'manifest.webmanifest'), manifest);
for (const i of icons) writeFileSync(join(outDir, i.src), i.bytes);
writeFileSync(join(outDir, 'sw.js'), worker);
for (const name of readdirSync(outDir).sort()) console.log(`${join(outDir, name)}: ${readFileSync(join(outDir, name)).length} bytes`);
