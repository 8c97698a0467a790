// The browser tests' steps: each named step passes or fails on its own, and a step that builds on a
// failed one is skipped, so that one fault is reported once.
export function steps() {
  let failures = 0, passes = 0;
  async function check(name, body, { needs = true } = {}) {
    if (!needs) {
      failures++;
      console.log(`SKIP ${name}: an earlier step failed`);
      return false;
    }
    const started = Date.now();
    try {
      await body();
      passes++;
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
      return true;
    } catch (e) {
      failures++;
      console.log(`FAIL ${name}: ${e && e.stack ? e.stack : e}`);
      return false;
    }
  }
  const summary = () => ({ passes, failures });
  return { check, summary };
}

export function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// The processor time of every process of the browser (its own, the page's, the GPU's), in seconds.
export async function browserCpu(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo.reduce((sum, p) => sum + p.cpuTime, 0);
}

// Hides the page as a phone does when the player leaves it, and waits until the progress is stored.
export async function hideAndStore(page) {
  const before = await page.evaluate(() => Module.tessStored || 0);
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForFunction((n) => (Module.tessStored || 0) > n && !Module.tessStoring, before, { timeout: 5000 });
}

// Evaluates `test` in the page until it gives something truthy, which it returns. `test` may be async:
// page.waitForFunction takes the promise an async test gives as an answer at once, whatever it holds.
export async function until(page, test, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const found = await page.evaluate(test).catch(() => null);
    if (found) return found;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}
