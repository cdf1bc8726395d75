// The results panel's table of steps cut into bands as wide as the panel holds.
import test from 'node:test';
import assert from 'node:assert/strict';
import { stepBands } from '../src/results-panel.mjs';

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
