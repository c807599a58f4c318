// Starts the real `app` for an end-to-end test: a private X server, a temporary HOME with its own XDG
// folders, a data directory of the test's choosing and no session bus (so keys fall back to files and the
// user's own keyring is never touched). APP_BINARY names the program (CTest sets it).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { makeSandbox, startApp, startDisplay } from '../../../../libs/frame/tests/e2e/harness.mjs';

export { eventually, firstOf, sleep } from '../../../../libs/frame/tests/e2e/harness.mjs';

export const binary = process.env.APP_BINARY;

// A bus address that leads nowhere: the credential store fails at once and start-up uses the key files.
export const NO_BUS = 'unix:path=/nonexistent/vtn-no-bus';

export function requireBinary() {
  if (!binary || !fs.existsSync(binary)) throw new Error(`APP_BINARY must name the built app (got ${binary})`);
  return binary;
}

// One X server and one temporary HOME for a whole test file; the data directories live under sandbox.root.
export async function makeWorld() {
  requireBinary();
  const display = await startDisplay();
  const sandbox = makeSandbox('veltrane-e2e-');
  const env = (dataDir, extra = {}) => ({
    ...sandbox.env,
    DISPLAY: display.name,
    GDK_BACKEND: 'x11',
    DBUS_SESSION_BUS_ADDRESS: NO_BUS,
    VTN_DATA_DIR: dataDir,
    ...extra,
  });
  return {
    display,
    sandbox,
    env,
    dataDir: (...parts) => path.join(sandbox.root, ...parts),
    // The program in its window, driven through WebKitWebDriver, once its page has loaded.
    start: async (dataDir, options = {}) => {
      const app = await startApp({ binary, env: env(dataDir), ...options });
      await app.waitFor(() => document.readyState === 'complete', { what: 'the app page to load' });
      return app;
    },
    // The program started directly, for start-ups that must fail: its exit status and standard error.
    runToExit: (dataDir) =>
      spawnSync(binary, [], { env: { ...process.env, ...env(dataDir) }, encoding: 'utf8', timeout: 60000 }),
    remove: () => {
      display.stop();
      sandbox.remove();
    },
  };
}

// A command call from the page: the answer's JSON value, or throws with the rejection text.
export async function call(app, name, body = {}) {
  const got = await app.callCommand(name, body);
  if (got.thrown) throw new Error(`${name}: the page's fetch failed: ${got.thrown}`);
  if (!got.ok) throw new CommandRejected(name, got.error);
  return answerOf(got);
}

// JSON (null included) or raw bytes.
const answerOf = (got) => (Object.hasOwn(got, 'json') ? got.json : got.bytes);

export class CommandRejected extends Error {
  constructor(command, text) {
    super(`${command} was rejected: ${text}`);
    this.command = command;
    this.text = text;
  }
}

// The rejection text of a call that must fail.
export async function rejection(app, name, body = {}) {
  const got = await app.callCommand(name, body);
  if (got.thrown) throw new Error(`${name}: the page's fetch failed: ${got.thrown}`);
  if (got.ok) throw new Error(`${name} answered ${JSON.stringify(answerOf(got))} where a rejection was due`);
  return got.error;
}

export const modeOf = (file) => fs.statSync(file).mode & 0o777;

// A pen stroke with the mouse through `points`, each [x, y] in pixels from the top left of the first element the
// selector finds (the sign pad's ink layer, say).
export async function strokeOn(app, selector, points) {
  const at = await app.execute((s) => {
    const box = document.querySelector(s).getBoundingClientRect();
    return [box.left, box.top];
  }, selector);
  const move = ([x, y]) => ({ type: 'pointerMove', x: Math.round(at[0] + x), y: Math.round(at[1] + y) });
  const [first, ...rest] = points;
  await app.pointer([move(first), { type: 'pointerDown', button: 0 }, ...rest.map(move), { type: 'pointerUp', button: 0 }]);
}
