// Helpers for journeys through the interface: what a person reads on screen, and screenshots kept as artifacts.
import fs from 'node:fs';
import path from 'node:path';

import { eventually } from './veltrane.mjs';

export const ENTER = '\uE007';
export const ESCAPE = '\uE00C';

// The visible text of the first element matching selector ('' when there is none).
export const textOf = (app, selector) =>
  app.execute((s) => {
    const element = document.querySelector(s);
    return element === null ? '' : element.innerText.trim();
  }, selector);

// Empties an input as a person does (select all, delete), so the page sees the edit as typing.
export const erase = (app, selector) => app.type(selector, '\uE009a\uE000\uE003');

export const exists = (app, selector) => app.execute((s) => document.querySelector(s) !== null, selector);

// Waits until the element's visible text contains (or equals, for a RegExp: matches) the expected text.
// options.signal calls the wait off.
export async function waitForText(app, selector, expected, timeoutMs = 10000, options = {}) {
  let last = '';
  try {
    return await eventually(async () => {
      last = await textOf(app, selector);
      return (expected instanceof RegExp ? expected.test(last) : last.includes(expected)) ? last : null;
    }, `${selector} to read ${expected}`, timeoutMs, options);
  } catch (error) {
    if (options.signal?.aborted) throw error;
    throw new Error(`${error.message}; it reads ${JSON.stringify(last)}`);
  }
}

export const waitFor = (app, selector, timeoutMs = 10000) =>
  eventually(() => exists(app, selector), `${selector} to appear`, timeoutMs);

export const waitGone = (app, selector, timeoutMs = 10000) =>
  eventually(async () => !(await exists(app, selector)), `${selector} to go`, timeoutMs);

// Chooses an option of a <select> the way a person does: the value changes and a change event fires.
export const choose = (app, selector, value) =>
  app.execute(
    (s, v) => {
      const select = document.querySelector(s);
      select.value = v;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    },
    selector,
    value,
  );

// Screenshots go to APP_E2E_ARTIFACTS (the build tree's e2e-artifacts folder) when it is set.
export async function shot(app, name) {
  const folder = process.env.APP_E2E_ARTIFACTS;
  if (!folder) return;
  fs.mkdirSync(folder, { recursive: true });
  // after the page has painted what it last drew
  await app.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await app.screenshot(path.join(folder, `${name}.png`));
}

// Starts the program on the lock screen with its passphrase input ready.
export async function startOnLockScreen(world, dataDir) {
  const app = await world.start(dataDir);
  await waitFor(app, '#lock-input');
  return app;
}

// From the lock screen to the main view, with a passphrase set (first start) or typed (later starts).
export async function unlockWith(app, passphrase) {
  await erase(app, '#lock-input');
  await app.type('#lock-input', passphrase + ENTER);
  await waitFor(app, '#tab-setup');
}

export async function addProfile(app, name) {
  await app.type('#new-profile', name + ENTER);
  await eventually(
    () => app.execute((n) => [...document.querySelectorAll('.profile-pill[aria-pressed="true"]')].some((b) => b.innerText === n), name),
    `${name} to be added and chosen`,
  );
  await waitFor(app, '#vault-table');
}

export const pillNames = (app) => app.execute(() => [...document.querySelectorAll('.profile-pill')].map((b) => b.innerText));
export const chosenPill = (app) =>
  app.execute(() => document.querySelector('.profile-pill[aria-pressed="true"]')?.innerText ?? null);

export async function chooseProfile(app, name) {
  // The pills come back a moment after an unlock; click once the one asked for is there.
  await eventually(
    () => app.execute((n) => {
      const pill = [...document.querySelectorAll('.profile-pill')].find((b) => b.innerText === n);
      pill?.click();
      return pill !== undefined;
    }, name),
    `the ${name} pill`,
  );
  await eventually(async () => (await chosenPill(app)) === name, `${name} to be chosen`);
}
