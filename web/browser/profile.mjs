// Where the page's time goes until its first prompt, at a phone's size and at a desktop's,
// from Chromium's own trace of its main thread (nothing in the page is instrumented):
//   node browser/profile.mjs PAGE.html [LOADS]
// For each size, the median over LOADS loads (default 5) of the main thread's time in
// each kind of work, each event's own time counted once (its children's taken out): the
// navigation, the HTML parsed, scripts compiled, scripts run (the page's, the terminal's
// and the program's), style and layout, painting and the frames' other work, garbage
// collection; then the time the main thread was busy and the first prompt (which tracing
// makes later). Printed, never a pass or a fail.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, patience } from './launch.mjs';

const [pagePath, loadsText] = process.argv.slice(2);
if (!pagePath) {
  console.error('usage: node browser/profile.mjs PAGE.html [LOADS]');
  process.exit(2);
}
const loads = Number(loadsText ?? 5);
const url = pathToFileURL(resolve(pagePath)).href;
const sizes = {
  'phone (390x844, DPR 3)': { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  'desktop (1280x900)': { width: 1280, height: 900 },
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

// The kind of work of a trace event, by its name; an event of no kind is its parent's.
/** @type {[string, RegExp][]} */
const kinds = [
  ['navigation', /^(Receive mojo message|Frame::Detach|DocumentLoader::|V8\.DeserializeContext|InstallConditionalFeatures|TextResourceDecoder)/],
  ['HTML parsed', /^(ParseHTML|HTMLDocumentParser::)/],
  ['scripts compiled', /^(v8\.compile|V8\.CompileCode|V8\.ParseProgram|V8\.CompileLazy)/],
  ['style and layout', /^(Layout|UpdateLayoutTree|Document::UpdateStyleAndLayout|LocalFrameView::UpdateStyleAndLayout)/],
  ['painting and frames', /^(Paint|PrePaint|Commit|LocalFrameView::RunPaintLifecyclePhase|ProxyMain::BeginMainFrame|WebFrameWidgetImpl::UpdateLifecycle)/],
  ['garbage collected', /^(MinorGC|MajorGC|V8\.GC)/],
  ['scripts run', /^(v8\.run|v8\.callFunction|FunctionCall|EvaluateScript|TimerFire|FireAnimationFrame|RunMicrotasks|DecompressionStream)/],
];
const kindOf = (/** @type {string} */ name) => kinds.find(([, pattern]) => pattern.test(name))?.[0] ?? null;

// The main thread's own time by kind (its CPU time where the trace has it, so that a busy
// machine's other work counts less), for the events from navigation to `end` (ms after it).
function byKind(events, end) {
  const names = new Map(events.filter((e) => e.ph === 'M' && e.name === 'thread_name').map((e) => [`${e.pid}:${e.tid}`, e.args.name]));
  const navigation = events.filter((e) => e.name === 'navigationStart' && e.args?.data?.documentLoaderURL === url).at(-1);
  const thread = `${navigation.pid}:${navigation.tid}`;
  if (names.get(thread) !== 'CrRendererMain') throw new Error('the navigation is not on a renderer\'s main thread');
  const until = navigation.ts + end * 1000;
  const own = events.filter((e) => `${e.pid}:${e.tid}` === thread && e.ph === 'X' && e.ts >= navigation.ts && e.ts < until)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const totals = Object.fromEntries([...kinds.map(([k]) => [k, 0]), ['other', 0]]);
  let busy = 0;
  /** @type {{ end: number, kind: string, self: number }[]} */
  const stack = [];
  const frames = [];
  for (const e of own) {
    while (stack.length > 0 && e.ts >= stack.at(-1).end) stack.pop();
    const parent = stack.at(-1);
    const time = e.tdur ?? e.dur;
    if (parent) parent.self -= time;
    else busy += time;
    const frame = { end: e.ts + e.dur, kind: kindOf(e.name) ?? parent?.kind ?? 'other', self: time };
    stack.push(frame);
    frames.push(frame);
  }
  for (const f of frames) totals[f.kind] += Math.max(0, f.self);
  return { totals: Object.fromEntries(Object.entries(totals).map(([k, v]) => [k, v / 1000])), busy: busy / 1000 };
}

const { browser, close } = await launch();
try {
  for (const [name, viewport] of Object.entries(sizes)) {
    const seen = [];
    for (let i = 0; i <= loads; i++) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await page.tracing.start({ categories: ['toplevel', 'devtools.timeline', 'blink.user_timing'] });
      await page.goto(url);
      await page.waitForFunction(() => window.testg?.firstPromptAt > 0, { polling: 5, timeout: patience });
      const at = await page.evaluate(() => window.testg.firstPromptAt);
      const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
      if (i > 0) seen.push({ at, ...byKind(trace.traceEvents, at) });
      await page.close();
    }
    console.log(`== ${name}: median of ${loads} loads, ms of the main thread's time until the first prompt`);
    for (const kind of [...kinds.map(([k]) => k), 'other']) {
      console.log(`  ${kind.padEnd(22)} ${median(seen.map((s) => s.totals[kind])).toFixed(1).padStart(6)}`);
    }
    console.log(`  ${'busy in all'.padEnd(22)} ${median(seen.map((s) => s.busy)).toFixed(1).padStart(6)}`);
    console.log(`  ${'first prompt (traced)'.padEnd(22)} ${median(seen.map((s) => s.at)).toFixed(1).padStart(6)}`);
  }
} finally {
  await close();
}
