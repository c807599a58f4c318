// The page's web process ending under a real window: the frame loads the page again, a few times, then
// gives up rather than loop. FRAME_DEMO_BINARY names the program.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';

import { eventually, freePort, makeSandbox, sleep, startApp, startDisplay, xWindows } from './harness.mjs';

const binary = process.env.FRAME_DEMO_BINARY;
// A program started, killed and started again on a busy machine takes its time.
const PATIENCE = 20000;

function readProc(pid, file) {
  try {
    return fs.readFileSync(`/proc/${pid}/${file}`, 'latin1');
  } catch {
    return ''; // ended while we looked
  }
}

// The program's own processes, found by the sandbox HOME they run with: [{ pid, ppid, name }].
function processesOf(home) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    if (!readProc(entry, 'environ').split('\0').includes(`HOME=${home}`)) continue;
    const stat = readProc(entry, 'stat');
    if (!stat) continue;
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    found.push({ pid: Number(entry), ppid, name });
  }
  return found;
}

// The web process that runs the page: a WebKitWebProcess started by the program itself.
function webProcessOf(home) {
  const all = processesOf(home);
  const program = all.find((p) => p.name === 'frame_demo');
  assert.ok(program, `the program runs: ${JSON.stringify(all)}`);
  const web = all.filter((p) => p.ppid === program.pid && p.name.startsWith('WebKitWebProces'));
  assert.equal(web.length, 1, `one web process under the program: ${JSON.stringify(all)}`);
  return web[0].pid;
}

const count = (text, needle) => text.split(needle).length - 1;

// The program started by the test itself, so that a driver session can be made anew after the one that
// went with the crashed page: { process, log(), attach(), stop() }.
async function startProgram(sandbox, display) {
  const inspector = `127.0.0.1:${await freePort()}`;
  const env = { ...sandbox.env, DISPLAY: display.name, WEBKIT_INSPECTOR_SERVER: inspector };
  const child = spawn(binary, ['--automation'], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => {
    log += chunk;
  });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const sessions = [];
  return {
    log: () => log,
    ended,
    // A WebDriver session on the running program, once its automation answers.
    attach: () =>
      eventually(async () => {
        if (child.exitCode !== null) throw new Error(`the program ended (${child.exitCode}): ${log}`);
        try {
          const app = await startApp({ binary, target: inspector, env });
          sessions.push(app);
          return app;
        } catch {
          return null;
        }
      }, 'a WebDriver session on the program', PATIENCE),
    // Ends the drivers (they too run with the sandbox HOME), then the program.
    stop: async () => {
      for (const app of sessions) await app.stop();
      if (child.exitCode === null && child.signalCode === null) child.kill();
      await ended;
      await eventually(() => processesOf(sandbox.home).length === 0, 'the web processes to end', PATIENCE);
    },
  };
}

async function withProgram(prefix, body) {
  assert.ok(binary, 'FRAME_DEMO_BINARY must name the frame_demo program');
  const display = await startDisplay();
  const sandbox = makeSandbox(prefix);
  let program;
  try {
    program = await startProgram(sandbox, display);
    await eventually(() => program.log().includes('frame_demo: page loaded (1)'), 'the page to start', PATIENCE);
    await body(program, sandbox, display);
  } finally {
    await program?.stop();
    sandbox.remove();
    await display.stop();
  }
}

// Kills the page's web process and waits until the page has loaded for the `load`th time, which the page
// says by calling the program.
async function crashAndWaitForLoad(program, sandbox, load) {
  const before = webProcessOf(sandbox.home);
  process.kill(before, 'SIGKILL');
  await eventually(() => program.log().includes(`frame_demo: page loaded (${load})`), `page load ${load}`, PATIENCE);
  const after = webProcessOf(sandbox.home);
  assert.notEqual(after, before, 'the page runs in a new web process');
}

describe('the page after its web process ended', () => {
  test('is loaded again, in a new web process, and works as before', async () => {
    await withProgram('frame-e2e-crash-', async (program, sandbox) => {
      let app = await program.attach();
      await app.waitFor(() => window.demoReady === true, { what: 'the demo page to start' });
      assert.equal(await app.execute(() => window.pageLoad), 1);

      await crashAndWaitForLoad(program, sandbox, 2);
      const log = program.log();
      assert.equal(count(log, "[frame] the page's web process ended (crash)"), 1);
      assert.equal(count(log, '[frame] loading the page again'), 1);

      // The driver's session went with the crashed page; a new one finds the page started afresh.
      await app.stop();
      app = await program.attach();
      await app.waitFor(() => window.demoReady === true, { what: 'the reloaded page to start' });
      assert.equal(await app.execute(() => window.pageLoad), 2);
      assert.equal(await app.url(), 'app://localhost/index.html');
      const echoed = await app.callCommand('echo', { after: 'crash' });
      assert.deepEqual(echoed.json, { after: 'crash' });
    });
  });

  test('is left alone once it has been loaded again three times within a short while', async () => {
    await withProgram('frame-e2e-crashloop-', async (program, sandbox, display) => {
      for (let load = 2; load <= 4; ++load) await crashAndWaitForLoad(program, sandbox, load);
      assert.equal(count(program.log(), '[frame] loading the page again'), 3);

      process.kill(webProcessOf(sandbox.home), 'SIGKILL');
      await eventually(() => program.log().includes('not loading the page again'), 'the frame to give up', PATIENCE);
      // Given time to (wrongly) come back, the page does not; the window stays for the person to close.
      await sleep(2000);
      const log = program.log();
      assert.equal(count(log, "[frame] the page's web process ended (crash)"), 4);
      assert.equal(count(log, '[frame] loading the page again'), 3);
      assert.equal(count(log, 'not loading the page again'), 1);
      assert.ok(!log.includes('frame_demo: page loaded (5)'), log);
      assert.ok(processesOf(sandbox.home).some((p) => p.name === 'frame_demo'), 'the program still runs');
      assert.ok(xWindows(display.name).some((w) => w.name === 'Veltrane frame demo'), 'its window is still open');
    });
  });
});
