// The page as a phone's browser judges it: a Lighthouse report (its mobile profile) of the folder for
// static hosts on the game's own server, in the machine's Chromium, kept as JSON and HTML with a short
// summary, and the browser's install checks on the same page. It prints the scores and every audit that
// fell short, and fails when the page cannot be installed or an audit a player would feel falls short.
//   node lighthouse.test.mjs DIST_FOLDER [OUTPUT_FOLDER]
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import { chromium } from 'playwright-core';
import { serve } from '../../platform/hosts/web/page/serve.mjs';
import { expect, steps } from './checks.mjs';
import { launchOptions } from './touch.mjs';

const [distFolder, outFolder = 'web-test-output'] = process.argv.slice(2);
if (!distFolder) {
  console.error('usage: node lighthouse.test.mjs DIST_FOLDER [OUTPUT_FOLDER]');
  process.exit(2);
}
const out = join(resolve(outFolder), 'lighthouse');
await mkdir(out, { recursive: true });
const { check, summary } = steps();

// Audits whose shortfall a player meets: a page the browser cannot show well on a phone, pictures that
// make the page jump as they come, a slow or blocked first paint, files sent whole that could be packed.
const felt = ['viewport', 'document-title', 'meta-description', 'unsized-images', 'render-blocking-resources',
              'uses-text-compression', 'errors-in-console', 'image-alt', 'html-has-lang', 'font-size',
              'color-contrast', 'is-crawlable'];

const server = await serve(distFolder, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const { executablePath, args } = launchOptions();
const chrome = await chromeLauncher.launch({
  chromePath: executablePath, chromeFlags: ['--headless=new', ...args], logLevel: 'silent' });
let lhr = null;
try {
  await check('Lighthouse (mobile) reports on the page, and nothing a player would feel falls short', async () => {
    const result = await lighthouse(address, {
      port: chrome.port, output: ['json', 'html'], logLevel: 'error',
      onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'] });
    lhr = result.lhr;
    await writeFile(join(out, 'report.json'), result.report[0]);
    await writeFile(join(out, 'report.html'), result.report[1]);
    expect(!lhr.runtimeError, `Lighthouse could not run: ${JSON.stringify(lhr.runtimeError)}`);
    const scores = Object.values(lhr.categories).map((c) => `${c.title} ${Math.round(c.score * 100)}`);
    const metric = (id) => lhr.audits[id] && lhr.audits[id].displayValue;
    console.log(`     scores: ${scores.join(', ')}`);
    console.log(`     first contentful paint ${metric('first-contentful-paint')}, largest ${metric('largest-contentful-paint')}, ` +
                `total blocking time ${metric('total-blocking-time')}, layout shift ${metric('cumulative-layout-shift')}`);
    const short = Object.values(lhr.audits)
      .filter((a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'manual');
    for (const a of short) console.log(`     flagged: ${a.id} (${a.title})${a.displayValue ? ': ' + a.displayValue : ''}`);
    const lines = [`Lighthouse ${lhr.lighthouseVersion} on ${address} (${lhr.configSettings.formFactor})`,
                   ...scores, ...short.map((a) => `flagged: ${a.id}: ${a.title}${a.displayValue ? ' (' + a.displayValue + ')' : ''}`)];
    await writeFile(join(out, 'summary.txt'), lines.join('\n') + '\n');
    const feltShort = short.filter((a) => felt.includes(a.id)).map((a) => a.id);
    expect(feltShort.length === 0, `audits a player would feel fell short: ${feltShort.join(', ')}`);
  });

  // This Lighthouse has no installability audit of its own: the browser's install checks on the same page.
  await check('the page passes the browser\'s install checks', async () => {
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${chrome.port}`);
    try {
      const page = await browser.contexts()[0].newPage();
      await page.goto(address);
      await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null,
                                 { timeout: 30000 });
      const cdp = await page.context().newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      const manifest = await cdp.send('Page.getAppManifest');
      const errors = installabilityErrors.map((e) => e.errorId);
      console.log(`     installability errors: ${errors.length ? errors.join(', ') : 'none'}; manifest ${manifest.url}`);
      await writeFile(join(out, 'installability.json'),
                      JSON.stringify({ installabilityErrors, manifest: manifest.url, manifestErrors: manifest.errors }, null, 2) + '\n');
      expect(errors.length === 0 && (manifest.errors || []).length === 0,
             `not installable: ${JSON.stringify(installabilityErrors)} ${JSON.stringify(manifest.errors)}`);
    } finally {
      await browser.close();
    }
  });
} finally {
  await chrome.kill();
  server.closeAllConnections();
  server.close();
}
const { passes, failures } = summary();
console.log(`${passes} passed, ${failures} failed; the report in ${out}`);
process.exit(failures ? 1 : 0);
