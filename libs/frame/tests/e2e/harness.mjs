// Drives a program built on the frame through WebKitWebDriver, over the W3C WebDriver HTTP protocol.
// Needs Xvfb (package xvfb), WebKitWebDriver (package webkit2gtk-driver) and xwininfo (package x11-utils).
//
//   import { makeSandbox, startDisplay, startApp } from '.../harness.mjs';
//   const display = await startDisplay();                  // a private Xvfb
//   const sandbox = makeSandbox();                         // temporary HOME and XDG folders
//   const app = await startApp({ binary, env: { ...sandbox.env, DISPLAY: display.name } });
//   const answer = await app.callCommand('greet', { name: 'Ada' });   // { ok, status, json | bytes | error }
//   await app.screenshot('/tmp/window.png');
//   await app.stop(); sandbox.remove(); display.stop();
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

// An aborted `signal` ends the sleep early, rejecting with the signal's reason.
export const sleep = (ms, { signal } = {}) => delay(ms, undefined, { signal });

// Polls `check` until it gives something truthy. An aborted `signal` ends the wait at once (with the signal's
// reason), so a wait that lost a race to another neither polls on nor keeps the test's process alive.
export async function eventually(check, what, timeoutMs = 10000, { signal } = {}) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    signal?.throwIfAborted();
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The first of several waits to end; the others are then called off. Each `start` is given an AbortSignal.
export async function firstOf(...starts) {
  const calledOff = new AbortController();
  try {
    return await Promise.race(starts.map((start) => start(calledOff.signal)));
  } finally {
    calledOff.abort(new Error('another wait ended first'));
  }
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A private X server. Xvfb picks a free display number itself (-displayfd), so test programs running in
// parallel never race for one the way `xvfb-run -a` can.
export async function startDisplay({ width = 1280, height = 900 } = {}) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  server.stderr.on('data', (chunk) => {
    log += chunk;
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
    server.on('error', reject);
  });
  // Resolves once the server has gone (callers that do not wait lose nothing: it ends on its own).
  const ended = new Promise((resolve) => server.once('exit', resolve));
  return {
    name: `:${number}`,
    stop: () => {
      if (server.exitCode === null && server.signalCode === null) server.kill();
      return ended;
    },
  };
}

// A temporary HOME with its own XDG folders, and a Download folder named through user-dirs.dirs the way a
// desktop names it. env holds the variables to start the program with.
export function makeSandbox(prefix = 'frame-e2e-') {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const home = path.join(root, 'home');
  const dirs = {
    config: path.join(home, '.config'),
    data: path.join(home, '.local', 'share'),
    cache: path.join(home, '.cache'),
    runtime: path.join(root, 'runtime'),
    downloads: path.join(home, 'Downloads'),
  };
  for (const dir of Object.values(dirs)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dirs.config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
  };
  // A stopped program's web processes may still be writing their caches for a moment. Cleaning up must
  // neither fail a test nor keep the cleanup after it (stopping the display) from running.
  const remove = () => {
    try {
      fs.rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
    } catch (error) {
      process.stderr.write(`sandbox ${root} left behind: ${error.message}\n`);
    }
  };
  return { root, home, dirs, env, remove };
}

// Every process below `pid` now (the program and its WebKit processes), by pid.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      // pid (comm) state ppid ...: comm may hold spaces and parentheses, so read after the last ')'.
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  const found = [];
  const walk = (p) => {
    for (const child of children.get(p) ?? []) {
      found.push(child);
      walk(child);
    }
  };
  walk(pid);
  return found;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

// Waits until none of `pids` runs; after `graceMs` the ones left get SIGKILL.
async function waitForEnd(pids, graceMs) {
  const until = Date.now() + graceMs;
  let killed = false;
  for (;;) {
    const left = pids.filter(alive);
    if (left.length === 0) return;
    if (!killed && Date.now() > until) {
      for (const pid of left) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // Already gone.
        }
      }
      killed = true;
    }
    await sleep(25);
  }
}

async function request(base, method, route, body) {
  const response = await fetch(base + route, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  // WebDriver reports its errors with a 4xx/5xx status; a script's result may hold an `error` key of its own.
  if (!response.ok) {
    const error = reply.value || {};
    throw new Error(`WebDriver ${method} ${route}: ${error.error || response.status} ${error.message || ''}`);
  }
  return reply.value;
}

// The script a page runs for one command call: JSON or raw bytes in, JSON, bytes or a rejection out.
// It is the same transport the program's own pages use: fetch("ipc://localhost/<name>", POST).
const CALL_SCRIPT = `
const [name, body, options, done] = arguments;
(async () => {
  const init = { method: options.method || 'POST' };
  if (options.body !== undefined) {
    init.body = options.body;
  } else if (options.raw) {
    init.headers = { 'Content-Type': 'application/octet-stream' };
    init.body = new Uint8Array(body);
  } else if (init.method === 'POST') {
    init.headers = { 'Content-Type': 'application/json' };
    init.body = JSON.stringify(body ?? {});
  }
  const response = await fetch('ipc://localhost/' + name, init);
  const type = response.headers.get('content-type') || '';
  const buffer = await response.arrayBuffer();
  const result = { ok: response.ok, status: response.status, contentType: type, isArrayBuffer: buffer instanceof ArrayBuffer };
  const text = new TextDecoder().decode(buffer);
  if (!response.ok) result.error = JSON.parse(text);
  else if (type.startsWith('application/octet-stream')) result.bytes = Array.from(new Uint8Array(buffer));
  else result.json = JSON.parse(text);
  return result;
})().then(done, (e) => done({ ok: false, thrown: String(e) }));
`;

// A transparent pixel in the page's corner that changes colour on every animation frame, and its removal.
const NUDGE_PAINTS = `
const dot = document.createElement('div');
dot.id = 'vtn-harness-paint';
dot.setAttribute('aria-hidden', 'true');
Object.assign(dot.style, { position: 'fixed', left: '0', top: '0', width: '1px', height: '1px', pointerEvents: 'none',
                           background: 'rgba(0, 0, 0, 0)' });
document.documentElement.appendChild(dot);
let odd = false;
const next = () => {
  if (!dot.isConnected) return;
  odd = !odd;
  dot.style.background = odd ? 'rgba(255, 255, 255, 0)' : 'rgba(0, 0, 0, 0)';
  requestAnimationFrame(next);
};
requestAnimationFrame(next);
`;
const STOP_NUDGING = `document.getElementById('vtn-harness-paint')?.remove();`;

// Starts WebKitWebDriver and, through it, the program with --automation. The program inherits env.
// With `target` ("127.0.0.1:<port>") the driver attaches to a program already running with --automation and
// WEBKIT_INSPECTOR_SERVER set to that address instead (binary, args and env then only reach the driver):
// a test that must outlive the program's own process image (a restart) starts the program itself.
export async function startApp({ binary, args = [], env = {}, driver = 'WebKitWebDriver', scriptTimeoutMs = 30000, target }) {
  const port = await freePort();
  const driverArgs = target ? [`--port=${port}`, `--target=${target}`] : [`--port=${port}`];
  const driverProcess = spawn(driver, driverArgs, {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverLog = '';
  driverProcess.stderr.on('data', (chunk) => {
    driverLog += chunk;
  });
  const base = `http://127.0.0.1:${port}`;

  for (let attempt = 0; ; ++attempt) {
    try {
      const status = await request(base, 'GET', '/status');
      if (status.ready) break;
    } catch (error) {
      if (attempt > 100) {
        driverProcess.kill();
        throw new Error(`WebKitWebDriver did not start: ${error.message}\n${driverLog}`);
      }
    }
    await sleep(50);
  }

  let session;
  try {
    session = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: target ? {} : { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } },
      },
    });
  } catch (error) {
    driverProcess.kill();
    throw new Error(`${error.message}\n${driverLog}`);
  }
  const route = `/session/${session.sessionId}`;
  const wd = async (method, sub, body) => {
    try {
      return await request(base, method, route + sub, body);
    } catch (error) {
      // The session goes with the page (a web process that crashed, a program that ended): what the program
      // and the driver said last tells which.
      if (/invalid session id/.test(error.message)) {
        const said = driverLog.trim().split('\n').slice(-20).join('\n');
        error.message += said === '' ? ' (the program said nothing)' : `\nthe program and the driver said last:\n${said}`;
      }
      throw error;
    }
  };
  await wd('POST', '/timeouts', { script: scriptTimeoutMs });

  const app = {
    capabilities: session.capabilities,
    driverLog: () => driverLog,

    // Runs a function's body in the page; fn is a function or the text of a script body.
    execute: (fn, ...fnArgs) =>
      wd('POST', '/execute/sync', { script: typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : fn, args: fnArgs }),
    // Runs an async function in the page and waits for its promise.
    evaluate: (fn, ...fnArgs) =>
      wd('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1];
                 Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                   .then((value) => done({ value }), (e) => done({ thrown: String(e && e.message || e) }));`,
        args: fnArgs,
      }).then((r) => {
        if ('thrown' in r) throw new Error(`page script failed: ${r.thrown}`);
        return r.value;
      }),

    // One command call from the page. options: { raw: true } sends body (an array of bytes) as raw bytes;
    // { method, body } send exactly that, for malformed requests.
    callCommand: (name, body = {}, options = {}) => wd('POST', '/execute/async', { script: CALL_SCRIPT, args: [name, body, options] }),

    // Polls fn in the page until it returns something truthy.
    waitFor: async (fn, { timeoutMs = 10000, what = 'the page condition' } = {}) => {
      const until = Date.now() + timeoutMs;
      for (;;) {
        const value = await app.execute(fn);
        if (value) return value;
        if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
        await sleep(50);
      }
    },

    url: () => wd('GET', '/url'),
    title: () => wd('GET', '/title'),
    navigate: (url) => wd('POST', '/url', { url }),
    windowRect: () => wd('GET', '/window/rect'),
    click: async (selector) => {
      const element = await wd('POST', '/element', { using: 'css selector', value: selector });
      return wd('POST', `/element/${element[ELEMENT]}/click`, {});
    },
    // Types into an element as a person would: focus, then key events (WebDriver's Element Send Keys).
    // Special keys are WebDriver's code points, e.g. '\uE007' for Enter and '\uE00C' for Escape.
    type: async (selector, text) => {
      const element = await wd('POST', '/element', { using: 'css selector', value: selector });
      return wd('POST', `/element/${element[ELEMENT]}/value`, { text });
    },
    // Empties an editable element (WebDriver's Element Clear).
    clear: async (selector) => {
      const element = await wd('POST', '/element', { using: 'css selector', value: selector });
      return wd('POST', `/element/${element[ELEMENT]}/clear`, {});
    },
    // W3C pointer actions with a mouse, e.g. [{ type: 'pointerMove', x, y }, { type: 'pointerDown', button: 0 }];
    // moves are relative to the viewport unless they say otherwise. The pointer is released afterwards.
    pointer: async (steps) => {
      const actions = steps.map((s) => (s.type === 'pointerMove' ? { origin: 'viewport', duration: 0, ...s } : s));
      await wd('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
      await wd('DELETE', '/actions');
    },
    // W3C key actions, e.g. [{ type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: 'z' }, ...].
    keys: async (steps) => {
      await wd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: steps }] });
      await wd('DELETE', '/actions');
    },
    // The visible page as a PNG file.
    screenshot: async (file) => {
      // The window is composited in software, as the program runs it; WebKit then takes the shot at the page's
      // next paint, which a page at rest never makes. A pixel that changes from one transparent colour to another
      // on every frame while the shot is taken gives it that paint and changes nothing drawn.
      await app.execute(NUDGE_PAINTS);
      try {
        const png = Buffer.from(await wd('GET', '/screenshot'), 'base64');
        if (file) fs.writeFileSync(file, png);
        return png;
      } finally {
        await app.execute(STOP_NUDGING).catch(() => {});
      }
    },
    // Returns once the program and every process it started have ended, so nothing still writes into
    // its HOME when the test removes it, and nothing outlives the test to load the machine.
    stop: async () => {
      const started = descendants(driverProcess.pid);
      try {
        await wd('DELETE', '');
      } catch {
        // The program may already be gone.
      }
      await waitForEnd(started, 10000);
      const driverEnded = new Promise((resolve) => {
        if (driverProcess.exitCode !== null || driverProcess.signalCode !== null) resolve();
        else driverProcess.once('exit', resolve);
      });
      driverProcess.kill();
      await driverEnded;
    },
  };
  return app;
}

// The X windows on a display: [{ name, width, height }], from xwininfo (x11-utils).
export function xWindows(display = process.env.DISPLAY) {
  const tree = execFileSync('xwininfo', ['-root', '-tree', '-display', display], { encoding: 'utf8' });
  const windows = [];
  for (const line of tree.split('\n')) {
    const match = line.match(/^\s+0x[0-9a-f]+ "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]/);
    if (match) windows.push({ name: match[1], width: Number(match[2]), height: Number(match[3]) });
  }
  return windows;
}
