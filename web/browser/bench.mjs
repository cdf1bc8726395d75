// Figures of the web page, printed (nothing here passes or fails on a time):
//   node browser/bench.mjs PAGE.html SESSION.in NATIVE_SECONDS NATIVE_OUTPUT_BYTES [RUNS] [LOADS]
// 1. the size of the page;
// 2. the time from opening the page to its first prompt on the screen, in headless
//    Chromium, at a phone's size (390x844, touch, DPR 3) and at a desktop's (1280x900):
//    the median of LOADS fresh tabs at each (default 9), the two sizes taken in turn so
//    that a busy moment of the machine falls on both, after one load that warms the
//    browser up;
// 3. the session run by the page's runner with no terminal (the input fed to it, not
//    typed), against the native program's time on the same input: once with every read
//    suspending the module through Asyncify, as at the page's console, once with reads
//    answered at once (median of RUNS, default 5).
import { statSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, patience } from './launch.mjs';

const [pagePath, sessionPath, nativeSeconds, nativeBytes, runsText, loadsText] = process.argv.slice(2);
const runs = Number(runsText ?? 5);
const loads = Number(loadsText ?? 9);
const url = pathToFileURL(resolve(pagePath)).href;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const sizes = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  desktop: { width: 1280, height: 900 },
};

const size = statSync(pagePath).size;
console.log(`== 1. size of ${pagePath}`);
console.log(`${size} bytes (${(size / 1e3).toFixed(0)} KB; goal at most 450 KB: ${size <= 450e3 ? 'met' : 'NOT met'})`);

const { browser, close } = await launch();
try {
  console.log(`\n== 2. opening the page to the first prompt on the screen (median of ${loads} loads at each size)`);
  /** @type {Record<string, number[]>} */
  const painted = { phone: [], desktop: [] };
  for (let i = 0; i <= loads; i++) {
    for (const [name, viewport] of Object.entries(sizes)) {
      const { page, requests } = await openPage(browser, url, viewport);
      await page.waitForFunction(() => window.testg?.firstPromptAt > 0, { polling: 5, timeout: patience });
      const at = await page.evaluate(() => window.testg.firstPromptAt);
      if (new Set(requests).size !== 1) throw new Error(`the page made requests: ${requests}`);
      if (i > 0) painted[name].push(at);
      await page.close();
    }
  }
  // In the page: from navigation to the first frame painted after the program's first
  // read waits.
  for (const [name, viewport] of Object.entries(sizes)) {
    console.log(`${name} (${viewport.width}x${viewport.height}${viewport.deviceScaleFactor ? `, DPR ${viewport.deviceScaleFactor}` : ''}):` +
      ` median ${median(painted[name]).toFixed(0)} ms (loads: ${painted[name].map((t) => t.toFixed(0)).join(' ')})`);
  }
  const phone = median(painted.phone);
  const desktop = median(painted.desktop);
  console.log(`phone / desktop: ${(phone / desktop).toFixed(2)} (goal at most 1.5: ${phone <= 1.5 * desktop ? 'met' : 'NOT met'});` +
    ` desktop goal at most 150 ms: ${desktop <= 150 ? 'met' : 'NOT met'}; both under 1 s: ${Math.max(phone, desktop) < 1000 ? 'met' : 'NOT met'}`);

  console.log('\n== 3. the session through the page\'s runner, against build/testg');
  const input = readFileSync(sessionPath, 'utf8');
  const { page } = await openPage(browser, url);
  await page.waitForFunction(() => window.testg?.firstPromptAt > 0, { timeout: patience });
  const native = Number(nativeSeconds);
  for (const suspending of [true, false]) {
    const times = [];
    for (let i = 0; i <= Math.min(runs, 3); i++) {
      const got = await page.evaluate((text, s) => window.testg.runInput(text, { suspending: s }), input, suspending);
      if (got.status !== 0 || got.outputBytes !== Number(nativeBytes)) {
        throw new Error(`the runner ended with ${got.status} after ${got.outputBytes} bytes (native: 0, ${nativeBytes})`);
      }
      if (i > 0) times.push(got.ms / 1000);
    }
    const t = median(times);
    console.log(`${suspending ? 'every read suspending' : 'reads answered at once'}: median ${t.toFixed(3)} s` +
      ` (runs: ${times.map((x) => x.toFixed(3)).join(' ')}); build/testg ${native.toFixed(3)} s;` +
      ` ratio ${(t / native).toFixed(2)} (goal within 5x: ${t / native <= 5 ? 'met' : 'NOT met'})`);
  }
  console.log(`output: ${nativeBytes} bytes from both, exit status 0`);
} finally {
  await close();
}
