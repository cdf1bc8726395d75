// Screenshots of the page after one whole cycle (the road, typed at the keyboard), as a
// person sees it on a phone upright and on its side (touch, DPR 3), a narrow window and
// a desktop one; for each, the view after the cycle and the view scrolled to the results
// panel.
// Usage: node web/browser/screens.mjs PAGE.html OUTDIR   (prints each file and where the
// panel lies)
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, settled, until } from './launch.mjs';

const [pagePath, outDir] = process.argv.slice(2);
if (!pagePath || !outDir) {
  console.error('usage: node screens.mjs PAGE.html OUTDIR');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
const url = pathToFileURL(resolve(pagePath)).href;
const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const views = [
  ['390x844', { width: 390, height: 844, ...phone }],
  ['844x390', { width: 844, height: 390, ...phone }],
  ['600x900', { width: 600, height: 900 }],
  ['1280x900', { width: 1280, height: 900 }],
];
const road = ['6', '10.02', '10.05', '9.98', '10.01', '10.5', '9.99', '0.05'];

const { browser, close } = await launch();
try {
  for (const [name, viewport] of views) {
    const { page, errors } = await openPage(browser, url);
    await page.setViewport(viewport);
    for (const line of road) {
      await until(page, () => window.testg?.reading(), 'a read');
      await page.keyboard.type(line);
      await page.keyboard.press('Enter');
    }
    await until(page, () => window.testg.reading() && document.querySelector('#results svg') !== null, 'the closing question and the panel');
    await settled(page);
    const cycle = join(outDir, `${name}.png`);
    await page.screenshot({ path: cycle });
    await page.evaluate(() => document.getElementById('results').scrollIntoView());
    await settled(page);
    const panel = join(outDir, `${name}-results.png`);
    await page.screenshot({ path: panel });
    const box = await page.evaluate(() => {
      const r = document.getElementById('results').getBoundingClientRect();
      return { x: r.x, width: r.width, height: r.height, pageWidth: document.documentElement.scrollWidth };
    });
    console.log(cycle, panel, JSON.stringify(box), errors.length === 0 ? '' : errors.join('; '));
    await page.close();
  }
} finally {
  await close();
}
