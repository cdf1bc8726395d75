// The results panel's table of steps cut into bands as wide as the panel holds, and the
// p-values as it shows them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pText, stepBands } from '../src/results-panel.mjs';
import { panelWords } from '../src/words.mjs';

test('a p-value to three significant digits, in exponent form below 0.001, "< 1e-6" below a millionth, a bound marked', () => {
  const w = panelWords.en;
  /** @type {[string | null | undefined, boolean | null | undefined, string][]} */
  const cases = [
    ['1', true, '1.00'], ['0.22930278327889864', true, '0.229'], ['0.0010000000000000002', true, '0.00100'],
    ['0.0002467161503192916', true, '2.47e-4'], ['0.0000010000000000000002', true, '1.00e-6'],
    ['9.99e-7', true, '< 1e-6'], ['1.7e-186', true, '< 1e-6'], ['0', true, '< 1e-6'],
    ['0.31622776601683794', false, '≤ 0.316'], [null, null, '—'], [undefined, undefined, '—'],
  ];
  for (const [value, exact, shown] of cases) {
    assert.equal(pText(typeof value === 'string' ? { value, screen: '' } : value, exact, w), shown, String(value));
  }
});

test('the steps in bands: greedy, in order, a step wider than the room alone in its band', () => {
  /** @type {[string, number, number[], number, [number, number][]][]} */
  const cases = [
    ['every step fits', 60, [100, 100], 300, [[0, 2]]],
    ['the room exactly filled', 60, [120, 120], 300, [[0, 2]]],
    ['columns of unequal widths', 50, [100, 150, 60, 200], 320, [[0, 2], [2, 4]]],
    ['a step per band', 50, [200, 200, 200], 260, [[0, 1], [1, 2], [2, 3]]],
    ['a step wider than the room', 80, [300, 50, 60], 200, [[0, 1], [1, 3]]],
    ['no steps', 60, [], 300, []],
  ];
  for (const [what, label, columns, room, bands] of cases) assert.deepEqual(stepBands(label, columns, room), bands, what);
});
