// A spreadsheet file opened in LibreOffice Calc under a locale (read-spreadsheet.py), and
// its cells compared with the rows it was made of: each number the same double, each
// text the same text, each empty cell empty.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const reader = new URL('./read-spreadsheet.py', import.meta.url).pathname;

/**
 * The first sheet of the .xlsx `bytes` as Calc reads it under `locale` (it_IT.UTF-8).
 * @param {Uint8Array} bytes
 * @param {string} locale
 */
function readInCalc(bytes, locale) {
  const folder = mkdtempSync(join(tmpdir(), 'testg-xlsx-'));
  try {
    const file = join(folder, 'record.xlsx');
    writeFileSync(file, bytes);
    return JSON.parse(execFileSync(reader, [file], { env: { ...process.env, LC_ALL: locale, LANG: locale } }).toString());
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/**
 * The .xlsx `bytes` read in Calc in Italian and in English: its cells are `rows`, every
 * number the record's double, 10.02 shown with the locale's decimal separator where
 * `shown` names its cell.
 * @param {Uint8Array} bytes
 * @param {(string | number)[][]} rows
 * @param {[number, number]} shown the row and column of a cell that holds 10.02
 */
export function checkInCalc(bytes, rows, [r0, k0]) {
  for (const [locale, decimal] of [['it_IT.UTF-8', ','], ['en_US.UTF-8', '.']]) {
    const read = readInCalc(bytes, locale);
    assert.equal(read.length, rows.length, locale);
    rows.forEach((row, r) => row.forEach((field, k) => {
      const cell = read[r][k] ?? null;
      const what = `${locale} row ${r + 1} column ${k + 1}: ${JSON.stringify(field)} read as ${JSON.stringify(cell)}`;
      if (field === '') assert.equal(cell, null, what);
      else if (typeof field === 'number' || /^-?\d/.test(field)) assert.ok(cell?.number !== undefined && Object.is(Number(cell.number), Number(field)), what);
      else assert.deepEqual(cell, { text: field }, what);
    }));
    // The locale is the one asked for: it shows 10.02 with its own decimal separator.
    assert.equal(read[r0][k0].shown, `10${decimal}02`, locale);
  }
}
