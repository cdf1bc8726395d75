// The line editor's keys against a real terminal emulator: the line delivered, and what
// the screen shows while and after it is edited.
import test from 'node:test';
import assert from 'node:assert/strict';
import { LineEditor, splitKeys, maxLineLength } from '../src/line-editor.mjs';
import { makeScreen } from './screen.mjs';

const left = '\x1b[D';
const right = '\x1b[C';
const up = '\x1b[A';
const down = '\x1b[B';
const home = '\x1b[H';
const end = '\x1b[F';
const del = '\x1b[3~';
const backspace = '\x7f';

// Types `keys` on a fresh line after `prompt` and returns how the read ended.
function type(editor, keys) {
  let ended = null;
  for (const key of splitKeys(keys)) {
    assert.equal(ended, null, 'a key after the end of the line');
    ended = editor.key(key);
  }
  return ended;
}

test('editing keys: the line delivered and the screen after Enter', async () => {
  const cases = [
    { keys: '10.3' + backspace + '5\r', line: '10.5' },
    { keys: '1005' + left + left + '.\r', line: '10.05' },
    { keys: '0.5' + home + '1' + end + '9\r', line: '10.59' },
    { keys: 'x9.99' + home + del + '\r', line: '9.99' },
    { keys: '10' + left + left + left + backspace + del + del + del + '7\r', line: '7' },
    { keys: '12' + right + right + '3' + '\x01' + '4' + '\x05' + '5\r', line: '41235' },
    { keys: 'abc\x15de\r', line: 'de' },
    { keys: '\x1bOH9\x1bOF\x1b[1~8\x1b[4~7\r', line: '897' },
    { keys: '1\x1b[Z2\x1b[24~3\r', line: '123' },  // keys the console has no use for
    { keys: 'a\tb\r', line: 'a\tb', screen: 'a b' },
  ];
  for (const { keys, line, screen: shown = line } of cases) {
    const screen = makeScreen(20);
    screen.write('P>');
    const editor = new LineEditor({ columns: 20, write: screen.write });
    editor.begin(2);
    assert.deepEqual(type(editor, keys), { end: 'line', text: line }, JSON.stringify(keys));
    await screen.flushed();
    assert.deepEqual(screen.lines(), [`P>${shown}`], JSON.stringify(keys));
    assert.deepEqual(screen.cursor(), [0, 1], JSON.stringify(keys));
  }
});

test('Ctrl-D ends input on an empty line and delivers the text typed before it otherwise; Ctrl-C shows ^C', async () => {
  const editor = new LineEditor({ columns: 20, write: () => {} });
  assert.deepEqual(type(editor, '\x04'), { end: 'end-of-input' });
  editor.begin(0);
  assert.deepEqual(type(editor, '12\x04'), { end: 'partial', text: '12' });
  const screen = makeScreen(20);
  const interrupted = new LineEditor({ columns: 20, write: screen.write });
  assert.deepEqual(type(interrupted, '4' + left + '\x03'), { end: 'interrupt' });
  await screen.flushed();
  assert.deepEqual(screen.lines(), ['4^C']);
});

test('Up and Down go through the lines of this run, and back to the line being typed', () => {
  const editor = new LineEditor({ columns: 20, write: () => {} });
  for (const line of ['6', '10.02', '', '10.02', '9.98']) {
    editor.begin(0);
    type(editor, line + '\r');
  }
  const cases = [
    { keys: up + '\r', line: '9.98' },
    { keys: up + up + up + '\r', line: '6' },
    { keys: up + up + up + up + up + '\r', line: '6' },     // stays at the oldest
    { keys: '7' + up + down + '\r', line: '7' },            // back to the draft
    { keys: up + up + up + backspace + '9\r', line: '9.99' }, // a recalled line is edited
    { keys: down + '5\r', line: '5' },
  ];
  for (const { keys, line } of cases) {
    editor.begin(0);
    assert.deepEqual(type(editor, keys), { end: 'line', text: line }, JSON.stringify(keys));
  }
});

test('a line is refused past the longest line a terminal holds', () => {
  const bells = [];
  const editor = new LineEditor({ columns: 80, write: (t) => t === '\x07' && bells.push(t) });
  const ended = type(editor, 'x'.repeat(maxLineLength + 3) + '\r');
  assert.equal(ended.text.length, maxLineLength);
  assert.equal(bells.length > 0, true);
});

// Lines longer than the screen is wide: after every key the screen shows the line
// (wrapped) and the cursor stands where the editor's cursor is, at every start column
// and across row ends. The key sequences are drawn from a fixed seed.
test('edits of lines that wrap keep the screen and the cursor in step with the line', async () => {
  let seed = 12345;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const keys = ['a', 'b', 'c', 'd', 'e', 'f', backspace, del, left, right, home, end, left, right];
  const columns = 7;
  for (let run = 0; run < 60; run++) {
    const start = random(columns);
    const screen = makeScreen(columns, 40);
    screen.write('>'.repeat(start));
    const editor = new LineEditor({ columns, write: screen.write });
    editor.begin(start);
    const typed = [];
    for (let step = 0; step < 40; step++) {
      const key = keys[random(keys.length)];
      typed.push(key);
      assert.equal(editor.key(key), null);
      await screen.flushed();
      const where = JSON.stringify({ start, typed: typed.join('') });
      const text = editor.line;
      assert.equal(screen.lines()[0] ?? '', ('>'.repeat(start) + text).trimEnd(), where);
      const offset = start + editor.cursor;
      // At the end of a line that fills its last row the cursor waits past the last
      // column of that row, as after any write that fills a row.
      const atWrap = editor.cursor === text.length && offset % columns === 0 && offset > 0;
      const expected = atWrap ? [columns, offset / columns - 1] : [offset % columns, Math.floor(offset / columns)];
      assert.deepEqual(screen.cursor(), expected, where);
    }
  }
});

test('a typed Enter on a held line keeps the line; Enter again sends it as typed; a pasted line end is never held', async () => {
  const held = [];
  const screen = makeScreen(20);
  const editor = new LineEditor({ columns: 20, write: screen.write, held: (line) => held.push(line.text) });
  editor.begin(0);
  assert.equal(type(editor, '10,02\r'), null);
  await screen.flushed();
  assert.deepEqual(screen.lines(), ['10,02']);
  assert.deepEqual(screen.cursor(), [5, 0]);
  assert.deepEqual(type(editor, '\r'), { end: 'line', text: '10,02' });
  // Edited after the hold, the line is looked at again.
  editor.begin(0);
  assert.equal(type(editor, '1,5\r'), null);
  assert.equal(type(editor, '\x7f6\r'), null);
  assert.deepEqual(type(editor, backspace + backspace + '.6\r'), { end: 'line', text: '1.6' });
  editor.begin(0);
  assert.deepEqual(type(editor, '2,5\n'), { end: 'line', text: '2,5' });
  assert.deepEqual(held, ['10,02', '1,5', '1,6']);
});
