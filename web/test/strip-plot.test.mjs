// The stacks of the strip plot's rows: every dot inside its row, none hidden behind
// another, and the stack's step shrunk only where the row has no room for it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { stackDots } from '../src/strip-plot.mjs';

// The panel's row: 30 px high, dots of radius 3.5 stacked 6 px apart.
const size = { radius: 3.5, step: 6, halfHeight: 14 };

const cases = [
  { name: 'seven equal readings and a far gross error', xs: [200, 200, 200, 200, 200, 200, 200, 400], stacks: [7, 1] },
  { name: 'the far error typed first (stacks go left to right)', xs: [400, 200, 200, 200, 200, 200, 200, 200], stacks: [7, 1] },
  { name: 'three equal: room for full steps', xs: [100, 100, 100], stacks: [3] },
  { name: 'four equal: the fourth two steps up, still inside', xs: [100, 100, 100, 100], stacks: [4] },
  { name: 'two dots exactly a dot apart touch but do not cover', xs: [100, 107], stacks: [1, 1] },
  { name: 'twenty-five equal', xs: new Array(25).fill(150), stacks: [25] },
  { name: 'nearly equal, a chain 3 px apart', xs: [100, 103, 106, 109, 112, 115], stacks: [6] },
  { name: 'apart by more than a dot', xs: [100, 108, 116], stacks: [1, 1, 1] },
];

for (const { name, xs, stacks: counts } of cases) {
  test(`stacks: ${name}`, () => {
    const { offsets, stacks } = stackDots(xs, size);
    assert.deepEqual(stacks.map((s) => s.count), counts);
    assert.deepEqual(stacks.flatMap((s) => s.members).sort((a, b) => a - b), xs.map((_, i) => i), 'each dot in one stack');
    for (const [i, offset] of offsets.entries()) {
      assert.ok(Math.abs(offset) + size.radius <= size.halfHeight + 1e-9, `dot ${i} at ${offset} inside the row`);
    }
    for (let i = 0; i < xs.length; i++) {
      for (let j = i + 1; j < xs.length; j++) {
        if (Math.abs(xs[i] - xs[j]) < 2 * size.radius) {
          assert.ok(Math.abs(offsets[i] - offsets[j]) > 0.5, `dots ${i} and ${j} overlap on the line and not in height`);
        }
      }
    }
    for (const s of stacks) {
      if (s.count === 1) assert.equal(offsets[s.members[0]], 0, 'a lone dot on the centre line');
      // The stack's count is drawn beside its x: the centre of its dots.
      assert.equal(s.x, s.members.reduce((sum, i) => sum + xs[i], 0) / s.count, 'a stack at its centre');
    }
  });
}

test('a stack is compressed only when its full steps would leave the row', () => {
  const three = stackDots([100, 100, 100], size);
  assert.deepEqual(three.offsets, [0, -6, 6]);
  assert.equal(three.stacks[0].compressed, false);
  const seven = stackDots(new Array(7).fill(100), size);
  assert.equal(seven.stacks[0].compressed, true);
  assert.deepEqual(seven.offsets.map((o) => o / seven.stacks[0].step), [0, -1, 1, -2, 2, -3, 3]);
  assert.equal(Math.max(...seven.offsets) + size.radius, size.halfHeight, 'the room used to the edge');
  // Two stacks in one row: the crowded one does not squeeze the other.
  const both = stackDots([100, 100, 100, 100, 100, 100, 100, 300, 300], size);
  assert.deepEqual(both.offsets.slice(7), [0, -6]);
});
