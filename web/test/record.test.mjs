// The record as the page keeps and reads it: the lines the program writes (format
// "testg-record/2"): the road session's line as the program writes it
// (test/fixtures/road.jsonl, checked against the program in runner.test.mjs), and cycles
// derived from it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { parseCycle, readCycle, RecordStore, recordCsv, csvField, csvHeader, recordFormats } from '../src/record.mjs';
import { cycleGeometry, ticks } from '../src/strip-plot.mjs';
import { readCsv } from './csv-reader.mjs';

const roadLine = readFileSync(new URL('fixtures/road.jsonl', import.meta.url), 'utf8');
const encode = (text) => new TextEncoder().encode(text);

// A cycle line derived from the road's: `change` edits the parsed object (numbers as
// JSON numbers), and the line is written back as the program writes it.
function derived(change) {
  const object = JSON.parse(roadLine);
  change(object);
  return `${JSON.stringify(object)}\n`;
}

test('a record line is read with every value as the digits written, -0 and exponents included', () => {
  const cycle = parseCycle(roadLine.trimEnd());
  assert.equal(cycle.sample[4].value, '10.5');
  assert.equal(cycle.summary.VAR.value, '0.04061666666666665');
  assert.equal(cycle.summary.VAR.screen, '4.061666666666665E-002');
  assert.equal(cycle.steps[1].candidate.position, 2);
  const odd = parseCycle(roadLine.replace('"value":10.02,', '"value":-0,').replace('"value":10.05,', '"value":1e-200,')
    .replace('"value":9.98,', '"value":-1.5e+300,'));
  assert.deepEqual(odd.sample.slice(0, 3).map((o) => o.value), ['-0', '1e-200', '-1.5e+300']);
  assert.throws(() => parseCycle(roadLine.replace('testg-record/3', 'testg-record/4')), /not a testg record of a known layout/);
  assert.throws(() => parseCycle('{"format":"testg-record/3",'), SyntaxError);
  // Version 2's own keys, its reals with a point or an exponent kept as written.
  assert.equal(cycle.run, '2025-12-25T11:10:11.000000000Z-00000000');
  assert.equal(cycle.completed, '2025-12-25T11:10:11Z');
  assert.deepEqual(cycle.steps.map((s) => s.removed?.position ?? null), [null, 5]);
  assert.deepEqual(cycle.flagged.map((o) => [o.position, o.step]), [[5, 1]]);
  const reals = parseCycle(roadLine.replace('"value":10.02,', '"value":-0.0,').replace('"value":10.05,', '"value":5.0,'));
  assert.deepEqual(reals.sample.slice(0, 2).map((o) => o.value), ['-0.0', '5.0']);
});

// The road's line as version 1 wrote it: no run or time, no removed value or step.
const roadLineV1 = derived((c) => {
  c.format = 'testg-record/1';
  delete c.run;
  delete c.completed;
  for (const s of c.steps) {
    delete s.removed;
    delete s.p;
    delete s.p_exact;
  }
  delete c.first_test.p;
  delete c.first_test.p_exact;
  for (const o of c.flagged) delete o.step;
});

test('a version 1 line is read as it was, and its CSV is that of the same cycle in version 2', () => {
  const old = parseCycle(roadLineV1.trimEnd());
  assert.equal(old.format, 'testg-record/1');
  assert.equal(old.run, undefined);
  assert.deepEqual(old.steps.map((s) => [s.n, s.candidate?.position, s.flagged]), [[6, 5, true], [5, 2, false]]);
  // What version 2 says of the same cycle, filled in from its steps.
  assert.deepEqual(old.steps.map((s) => s.removed), parseCycle(roadLine.trimEnd()).steps.map((s) => s.removed));
  assert.deepEqual(old.flagged, parseCycle(roadLine.trimEnd()).flagged);
  const store = new RecordStore();
  store.add(roadLineV1.trimEnd());
  store.add(roadLine.trimEnd());
  assert.equal(store.setAside, 0);
  const rows = readCsv(store.csv()).slice(1);
  // The version 1 line's run, which names none, comes first: run 1, then the road's, 2;
  // the same rows but for the p-values, which version 1 lacks.
  const pAt = [csvHeader.indexOf('p'), csvHeader.indexOf('p_exact')];
  assert.deepEqual(rows.slice(0, 9).map((r) => r.slice(1)), rows.slice(9).map((r) => r.slice(1).map((f, k) => (pAt.includes(k + 1) ? '' : f))));
  assert.deepEqual([rows[0][0], rows[9][0]], ['1', '2']);
  assert.deepEqual(pAt.map((k) => rows[16][k]), ['0.0002467161503192916', 'exact']);
});

test('the store keeps each line as written and reads a cycle once its line is complete, in any split', () => {
  const second = derived((c) => { c.cycle = 2; });
  const all = encode(roadLine + second);
  for (const cut of [1, 100, roadLine.length - 1, roadLine.length, roadLine.length + 1, all.length - 1]) {
    const store = new RecordStore();
    store.write(all.subarray(0, cut));
    const before = store.cycles.length;
    assert.equal(before, cut >= roadLine.length ? 1 : 0, `cut at ${cut}`);
    store.write(all.subarray(cut));
    assert.deepEqual(store.cycles.map((c) => c.cycle.cycle), [1, 2], `cut at ${cut}`);
    assert.deepEqual(store.bytes(), all, `cut at ${cut}`);
  }
  // A run that ends in the middle of a line leaves no half cycle to the next run, and
  // says so; a line that is not a record is set aside, in no download.
  const store = new RecordStore();
  store.write(encode(roadLine.slice(0, 50)));
  assert.equal(store.endRun(), true);
  assert.equal(store.endRun(), false);
  store.write(encode('not json\n'));
  store.write(encode(roadLine));
  assert.deepEqual(store.cycles.map((c) => [c.run, c.cycle.cycle]), [[1, 1]]);
  assert.equal(store.setAside, 1);
  assert.equal(new TextDecoder().decode(store.bytes()), roadLine);
  assert.equal(store.last.cycle.verdict, 'purged');
});

test('runs are listed and numbered in the order they started, each cycle once, whoever wrote it', () => {
  const cycleOf = (run, cycle) => derived((c) => Object.assign(c, { run, cycle })).trimEnd();
  const early = '2026-03-14T08:00:00.000000000Z-aaaaaaaa';
  const late = '2026-03-14T09:00:00.000000000Z-bbbbbbbb';
  const store = new RecordStore();
  store.write(encode(`${cycleOf(late, 1)}\n`));
  // Another tab's run, started earlier, and a cycle it kept twice.
  store.add(cycleOf(early, 10), early);
  store.add(cycleOf(early, 9), early);
  store.add(cycleOf(early, 9), early);
  assert.deepEqual(store.cycles.map((c) => [c.run, c.cycle.run, c.cycle.cycle]), [[1, early, 9], [1, early, 10], [2, late, 1]]);
  // The panel shows this page's own last cycle, under its run's number.
  assert.deepEqual([store.last?.run, store.last?.cycle.run], [2, late]);
  assert.equal(store.remove(early, 9), true);
  assert.equal(store.remove(early, 9), false);
  assert.equal(new TextDecoder().decode(store.bytes()), `${cycleOf(early, 10)}\n${cycleOf(late, 1)}\n`);
  // A kept item whose name says another run than its line is not taken.
  assert.equal(store.add(cycleOf(early, 3), late), null);
  assert.equal(store.setAside, 1);
});

test('a line is a cycle only if it keeps to the layout: numbers are numbers, texts of their forms; others are set aside, never thrown', () => {
  assert.equal(readCycle(roadLine.trimEnd()).fault, null);
  assert.equal(readCycle(roadLineV1.trimEnd()).fault, null);
  const faults = [
    ['the smallest item', '{"format":"testg-record/2"}'],
    ['not JSON', 'not json'],
    ['a JSON number', '5'],
    ['an unknown format', roadLine.replace('testg-record/3', 'testg-record/0')],
    ['a p-value that is text', derived((c) => { c.steps[0].p = { value: 'small', screen: '1.0E-002' }; })],
    ['a p-value that is no number', derived((c) => { c.first_test.p.value = 'NaN'; })],
    ['p_exact not a boolean', derived((c) => { c.steps[1].p_exact = 'yes'; })],
    ['a version 3 step without its p-value', derived((c) => { delete c.steps[0].p; })],
    ['a value that is text', derived((c) => { c.sample[0].value = '=1+1'; })],
    ['a value that is no number', derived((c) => { c.summary.M.value = 'NaN'; })],
    ['a screen of other characters', derived((c) => { c.sample[2].screen = '<img src=x>'; })],
    ['a verdict of another form', derived((c) => { c.verdict = '=HYPERLINK("x")'; })],
    ['a level of another form', derived((c) => { c.level = '0.1'; })],
    ['a run of another form', derived((c) => { c.run = 'run 1'; })],
    ['a time of another form', derived((c) => { c.completed = 'tomorrow'; })],
    ['N out of range', derived((c) => { c.N = 26; })],
    ['a sample of another size than N', derived((c) => { c.sample.pop(); })],
    ['150,000 observations', derived((c) => { c.sample = Array.from({ length: 150000 }, (_, i) => ({ ...c.sample[0], position: i + 1 })); })],
    ['a position not in the sample', derived((c) => { c.flagged[0].position = 7; })],
    ['a step with no critical value', derived((c) => { delete c.steps[1].critical; })],
    ['flagged not a boolean', derived((c) => { c.steps[0].flagged = 'yes'; })],
    ['an estimate with a text n', derived((c) => { c.estimate.n = '5'; })],
    ['a cycle number that is a real', derived((c) => { c.cycle = 1.5; })],
    ['no steps', derived((c) => { c.steps = []; })],
  ];
  for (const [what, text] of faults) {
    const { cycle, fault } = readCycle(text.trimEnd());
    assert.equal(cycle, null, what);
    assert.equal(typeof fault, 'string', what);
  }
  // Each set aside by the store, which goes on reading: the good line after them is shown.
  const store = new RecordStore();
  store.write(encode(`${faults.map(([, text]) => text.trimEnd()).join('\n')}\n${roadLine}`));
  assert.equal(store.setAside, faults.length);
  assert.deepEqual(store.cycles.map((c) => c.cycle.cycle), [1]);
  // Keys of a later version that this page does not read are let be.
  assert.equal(readCycle(derived((c) => { c.first_test.later = { value: 0.01, screen: '1.0E-002' }; }).trimEnd()).fault, null);
  assert.ok(recordFormats.includes('testg-record/2'));
  // A version 2 line has no p-values, and needs none.
  assert.equal(readCycle(derived((c) => {
    c.format = 'testg-record/2';
    for (const step of [...c.steps, c.first_test]) {
      delete step.p;
      delete step.p_exact;
    }
  }).trimEnd()).fault, null);
});

test('CSV: a header, a row per observation with the step that flagged it, a row per cycle with its estimate, a row per test with its p-value', () => {
  const lost = derived((c) => {
    c.cycle = 2;
    c.verdict = 'lost';
    c.estimate = null;
  });
  const store = new RecordStore();
  store.write(encode(roadLine));
  // A later run's.
  store.write(encode(lost.replace('2025-12-25T11:10:11.000000000Z-00000000', '2025-12-25T11:10:11.000000000Z-00000001')));
  const rows = readCsv(store.csv());
  assert.deepEqual(rows[0], csvHeader);
  const road = ['10.02', '10.05', '9.98', '10.01', '10.5', '9.99'];
  const none = ['', '', '', '', ''];
  const expected = (run, cycle, estimate) => [
    ...road.map((v, i) => [run, cycle, 'observation', String(i + 1), v, i === 4 ? '1' : '', '0.05', '', '', '', '', ...none]),
    [run, cycle, 'estimate', '', '', '', '0.05', ...estimate, ...none],
    [run, cycle, 'test', '5', '10.5', '', '0.05', '6', '', '', '', '1', '2.0261084816129964', '1.822', '0.0002467161503192916', 'exact'],
    [run, cycle, 'test', '2', '10.05', '', '0.05', '5', '', '', '', '2', '1.4605934866804733', '1.672', '0.22930278327889864', 'exact'],
  ];
  assert.deepEqual(rows.slice(1), [
    ...expected('1', '1', ['5', '10.01', '0.012247448713915919', 'purged']),
    ...expected('2', '2', ['', '', '', 'lost']),
  ]);
  // A flag at the second step of a purge is that step's.
  const twoSteps = parseCycle(derived((c) => {
    c.steps[1].flagged = true;
    c.flagged.push({ ...c.steps[1].candidate, step: 2 });
  }).trimEnd());
  const flags = readCsv(recordCsv([{ run: 1, cycle: twoSteps }])).slice(1, 7).map((r) => r[5]);
  assert.deepEqual(flags, ['', '2', '', '', '1', '']);
});

test('the Italian CSV: the same rows, semicolons between the fields and a decimal comma in each real', () => {
  const store = new RecordStore();
  store.write(encode(roadLine + derived((c) => {
    c.cycle = 2;
    c.sample[0].value = -1.5e-300;
    c.verdict = 'lost';
    c.estimate = null;
  })));
  const english = readCsv(store.csv());
  const italian = readCsv(store.csv({ italian: true }), ';');
  const reals = ['value', 'level', 'M', 'EQMM', 'G', 'G_crit', 'p'].map((k) => csvHeader.indexOf(k));
  assert.deepEqual(italian, english.map((row, r) => row.map((f, k) => (r > 0 && reals.includes(k) ? f.replace('.', ',') : f))));
  assert.deepEqual(italian[1].slice(3, 7), ['1', '10,02', '', '0,05']);
  assert.equal(italian[10][4], '-1,5e-300');
  assert.deepEqual(italian[8].slice(12, 16), ['2,0261084816129964', '1,822', '0,0002467161503192916', 'exact']);
  // A field with the separator is quoted, in either form.
  assert.equal(csvField('a;b', ';'), '"a;b"');
  assert.equal(csvField('a;b'), 'a;b');
  assert.equal(csvField('1,5', ';'), '1,5');
});

test('CSV fields are quoted as RFC 4180 says, only where they must be', () => {
  const cases = [
    ['10.02', '10.02'], ['-0', '-0'], ['', ''], ['a,b', '"a,b"'], ['say "x"', '"say ""x"""'],
    ['two\r\nlines', '"two\r\nlines"'], ['lf\n', '"lf\n"'], [5, '5'],
  ];
  for (const [field, quoted] of cases) assert.equal(csvField(field), quoted, JSON.stringify(field));
  assert.deepEqual(readCsv(`${cases.map(([f]) => csvField(f)).join(',')}\r\n`)[0], cases.map(([f]) => String(f)));
});

test('no text cell of either CSV can start a formula: a crafted text is made text, numbers stay as written', () => {
  const cases = [
    ['=1+2', "'=1+2"], ['=HYPERLINK("http://x.invalid","y")', '"\'=HYPERLINK(""http://x.invalid"",""y"")"'],
    ['+1', "'+1"], ['@SUM(A1)', "'@SUM(A1)"], ['\tx', "'\tx"], ['-', "'-"], ['-x', "'-x"],
    ['-1.5e-300', '-1.5e-300'], ['-0,05', '-0,05'], ['-0', '-0'],
  ];
  for (const [field, written] of cases) assert.equal(csvField(field, ';'), written, JSON.stringify(field));
  // A crafted cycle's texts, through both downloads.
  const crafted = parseCycle(derived((c) => {
    c.verdict = '=HYPERLINK("http://x.invalid","click")';
    c.level = '=1+1';
    c.sample[0].value = -10.02;
  }).trimEnd());
  for (const [csv, separator] of [[recordCsv([{ run: 1, cycle: crafted }]), ','], [recordCsv([{ run: 1, cycle: crafted }], { italian: true }), ';']]) {
    const rows = readCsv(csv, separator).slice(1);
    for (const field of rows.flat()) assert.ok(!/^[=+@\t\r]/.test(field) && !/^-\D/.test(field), `${JSON.stringify(field)} in ${separator} CSV`);
    assert.equal(rows[0][4], separator === ',' ? '-10.02' : '-10,02');
  }
});

test('the drawing: each step tests the sample less what earlier steps flagged, with its band and limits; all of it inside the line', () => {
  const g = cycleGeometry(parseCycle(roadLine.trimEnd()));
  assert.deepEqual([...g.flaggedAt], [[5, 1]]);
  assert.deepEqual(g.steps.map((s) => s.sample.map((o) => o.position)), [[1, 2, 3, 4, 5, 6], [1, 2, 3, 4, 6]]);
  const [first, second] = g.steps;
  assert.ok(Math.abs(first.limits[1] - (10.091666666666667 + 1.822 * 0.20153577019146415)) < 1e-12);
  assert.ok(Math.abs(second.band[0] - (10.01 - 0.02738612787525837)) < 1e-12);
  assert.deepEqual(g.estimate.interval, [10.01 - 0.012247448713915919, 10.01 + 0.012247448713915919]);
  const inside = [...first.limits, ...second.limits, 9.98, 10.5, ...g.estimate.interval];
  assert.ok(inside.every((v) => v > g.lo && v < g.hi), `${g.lo} .. ${g.hi}`);
  // The 10.5 lies past step 1's upper limit, as a flagged value does.
  assert.ok(10.5 > first.limits[1]);
  // Each step's sample is the one before less the value the record says was removed.
  const otherRemoved = cycleGeometry(parseCycle(derived((c) => { c.steps[1].removed = c.sample[1]; }).trimEnd()));
  assert.deepEqual(otherRemoved.steps[1].sample.map((o) => o.position), [1, 3, 4, 5, 6]);

  // No spread: nothing tested, a line around the one value all the same.
  const flat = cycleGeometry(parseCycle(derived((c) => {
    for (const o of c.sample) o.value = 7;
    for (const k of ['VAR', 'EQM', 'EQMM']) c.summary[k].value = 0;
    c.summary.M.value = 7;
    c.first_test = null;
    c.steps = [{ n: 6, removed: null, summary: c.summary, candidate: null, G: null, critical: c.steps[0].critical, flagged: false }];
    c.flagged = [];
    c.verdict = 'none';
    c.estimate = { n: 6, M: c.summary.M, EQMM: c.summary.EQMM };
  }).trimEnd()));
  assert.ok(flat.lo < 7 && flat.hi > 7);
  assert.equal(flat.flaggedAt.size, 0);
});

test('a line of 150,000 observations, were it drawn, is drawn without a throw', () => {
  const huge = parseCycle(derived((c) => {
    c.sample = Array.from({ length: 150000 }, (_, i) => ({ position: i + 1, value: i % 7, screen: '1' }));
  }).trimEnd());
  const g = cycleGeometry(huge);
  assert.ok(g.lo < 0 && g.hi > 6, `${g.lo} .. ${g.hi}`);
});

test('ticks fall inside the range at 1, 2 or 5 times a power of ten, labelled with the decimals they need', () => {
  assert.deepEqual(ticks(9.83, 10.6).map((t) => t.label), ['10.0', '10.2', '10.4', '10.6']);
  assert.deepEqual(ticks(-1, 1).map((t) => t.label), ['-1.0', '-0.5', '0.0', '0.5', '1.0']);
  assert.deepEqual(ticks(-0.3, 0.3).map((t) => t.label), ['-0.2', '0.0', '0.2']);
  assert.deepEqual(ticks(0, 1000).map((t) => t.label), ['0', '200', '400', '600', '800', '1000']);
  const tiny = ticks(1e-200, 5e-200);
  assert.ok(tiny.length >= 3 && tiny.every((t) => t.at >= 1e-200 && t.at <= 5e-200 && /e-200$/.test(t.label)), JSON.stringify(tiny));
  assert.deepEqual(ticks(3, 3), []);
});
