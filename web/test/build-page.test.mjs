// build-page.mjs puts the module's first screen into the page only where it is the native
// program's: a module whose banner differs by one byte from the golden sessions' makes no
// page. TESTG_WASM names testg-async.wasm (scripts/web-check sets it); without it the test
// is skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const wasmPath = process.env.TESTG_WASM;
const build = join(dirname(fileURLToPath(import.meta.url)), '../build-page.mjs');

test('the page is built from a module whose first screen is the native program\'s, and not from one a byte apart', { skip: wasmPath ? false : 'TESTG_WASM is not set' }, (t) => {
  const folder = mkdtempSync(join(tmpdir(), 'testg-build-page-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const wasm = readFileSync(/** @type {string} */ (wasmPath));
  const run = (module) => {
    writeFileSync(join(folder, 'testg.wasm'), module);
    return spawnSync(process.execPath, [build, join(folder, 'testg.wasm'), join(folder, 'testg.html')], { encoding: 'utf8' });
  };
  const built = run(wasm);
  assert.equal(built.status, 0, built.stderr);
  const page = readFileSync(join(folder, 'testg.html'), 'utf8');
  // eslint-disable-next-line no-regex-spaces -- the banner's blanks as the screen shows them
  assert.match(page, /<span>   \/     UNIVERSITA' DEGLI STUDI DELLA QUERDIMOSA      \/<\/span>/);
  assert.match(page, /<span elementtiming="first-prompt">DIGITARE LA TAGLIA DEL CAMPIONE\.\.\.\.<\/span>/);

  const banner = wasm.indexOf(Buffer.from('DEGLI STUDI'));
  assert.ok(banner > 0 && wasm.indexOf(Buffer.from('DEGLI STUDI'), banner + 1) < 0, 'the banner\'s words once in the module');
  /** @type {[number, string][]} */
  const changes = [[banner, 'd'], [banner + 6, '_']];
  for (const [at, byte] of changes) {
    const changed = Buffer.from(wasm);
    changed[at] = byte.charCodeAt(0);
    rmSync(join(folder, 'testg.html'), { force: true });
    const refused = run(changed);
    assert.notEqual(refused.status, 0, `a module with ${byte} at byte ${at - banner} of the banner's words built a page`);
    assert.match(refused.stderr, /differs from the native program's/);
    assert.throws(() => readFileSync(join(folder, 'testg.html')), { code: 'ENOENT' });
  }
});
