// The spreadsheet file of the record: a ZIP archive that another reader takes, and,
// opened in LibreOffice Calc under an Italian and an English locale, its cells the
// record's rows with every number the record's double.
//
// TESTG_WASM names the module and TESTG_OFFICE=1 says that LibreOffice Calc and its
// Python bridge are installed (scripts/web-check sets both); without them the check in
// Calc is skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32, spreadsheet } from '../src/spreadsheet.mjs';
import { csvHeader, parseCycle, recordRows } from '../src/record.mjs';
import { runLines } from './program-run.mjs';
import { checkInCalc } from './calc.mjs';

const wasmPath = process.env.TESTG_WASM;
const skip = wasmPath && process.env.TESTG_OFFICE === '1' ? false : 'TESTG_WASM and TESTG_OFFICE=1 are not both set';

test('the file is a ZIP archive whose entries another reader checks, the same bytes for the same rows', () => {
  assert.equal(crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
  const rows = [['a', 'b & <c>'], [1, '-2.5e-7'], ['', 'x']];
  const bytes = spreadsheet(rows);
  assert.deepEqual(spreadsheet(rows), bytes);
  const folder = mkdtempSync(join(tmpdir(), 'testg-xlsx-'));
  try {
    const file = join(folder, 'rows.xlsx');
    writeFileSync(file, bytes);
    const listed = execFileSync('python3', ['-c', `import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(z.read('xl/worksheets/sheet1.xml').decode())`, file]).toString();
    assert.match(listed, /<c r="A2"><v>1<\/v><\/c><c r="B2"><v>-2\.5e-7<\/v><\/c>/);
    assert.match(listed, /<c r="B1" t="inlineStr"><is><t xml:space="preserve">b &amp; &lt;c&gt;<\/t><\/is><\/c>/);
    assert.match(listed, /<row r="3"><c r="B3" t="inlineStr">/, 'an empty cell is left out');
    // Each column as wide as its longest cell, 8 characters at the least.
    assert.match(listed, /<cols><col min="1" max="1" width="8" customWidth="1"\/><col min="2" max="2" width="9" customWidth="1"\/><\/cols>/);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('opened in LibreOffice Calc in Italian and in English, every number is the record\'s double', { skip }, async () => {
  const module = new WebAssembly.Module(readFileSync(/** @type {string} */ (wasmPath)));
  // Three cycles of values of every size: the road, reals at the ends of the double's
  // range and of its digits, and one where the test flags a value.
  const { status, record } = await runLines(module, [
    '6', '10.02', '10.05', '9.98', '10.01', '10.5', '9.99', '0.05', '1',
    '4', '-2.2250738585072014e-308', '1e-05', '0.1', '1234.567', '0.01', '1',
    '3', '1.2345678901234567e+100', '1.2345678901234568e+100', '1.2345678901234569e+100', '0.05', '0',
  ]);
  assert.equal(status, 0);
  const cycles = record.trimEnd().split('\n').map((line, k) => ({ run: k + 1, cycle: parseCycle(line) }));
  const rows = recordRows(cycles);
  checkInCalc(spreadsheet(rows), rows, [1, csvHeader.indexOf('value')]);
});
