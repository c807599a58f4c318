// A 200 MiB model file over vtnmodel:// in the real window: the program's peak memory while it serves
// the file (the frame streams it from disk), and `greet` calls answered while the file is on its way.
// The page reads the body as a stream and keeps none of it, so the program's own share is what shows.
//   APP_BINARY=build/apps/app/app node apps/app/bench/model_file.bench.mjs
import fs from 'node:fs';
import path from 'node:path';

import { makeSandbox, startApp, startDisplay } from '../../../libs/frame/tests/e2e/harness.mjs';

const SIZE = 200 * 1024 * 1024;
const binary = process.env.APP_BINARY;
if (!binary || !fs.existsSync(binary)) throw new Error(`APP_BINARY must name the built app (got ${binary})`);

// The program's process: started by WebKitWebDriver, found by its executable and its private HOME.
function programPid(home) {
  const exe = fs.realpathSync(binary);
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) !== exe) continue;
      if (fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(entry);
    } catch {
      // Gone, or not ours to read.
    }
  }
  throw new Error('the program process was not found');
}

const statusKib = (pid, field) => {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return Number(line.split(/\s+/)[1]);
};
const mib = (kib) => (kib / 1024).toFixed(1);

const display = await startDisplay();
const sandbox = makeSandbox('veltrane-model-bench-');
let app;
try {
  const models = path.join(sandbox.dirs.data, 'com.orvanta.app', 'models');
  fs.mkdirSync(models, { recursive: true });
  const chunk = Buffer.alloc(1024 * 1024, 0x5a);
  const fd = fs.openSync(path.join(models, 'big.onnx'), 'w');
  for (let i = 0; i < SIZE / chunk.length; ++i) fs.writeSync(fd, chunk);
  fs.closeSync(fd);

  app = await startApp({
    binary,
    env: { ...sandbox.env, DISPLAY: display.name, GDK_BACKEND: 'x11', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/vtn-no-bus' },
    scriptTimeoutMs: 600000,
  });
  await app.waitFor(() => document.readyState === 'complete', { what: 'the app page to load' });
  const pid = programPid(sandbox.home);
  // Peak reset to the current size where the kernel lets us, so the peak below is what serving added.
  let reset = true;
  try {
    fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  } catch {
    reset = false;
  }
  const before = { rss: statusKib(pid, 'VmRSS'), hwm: statusKib(pid, 'VmHWM') };

  const result = await app.evaluate(async () => {
    const greet = async () => {
      const start = performance.now();
      const response = await fetch('ipc://localhost/greet', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: '{"name":"Ada"}',
      });
      await response.json();
      return performance.now() - start;
    };
    const start = performance.now();
    let done = false;
    const download = (async () => {
      const response = await fetch('vtnmodel://localhost/big.onnx');
      const reader = response.body.getReader();
      let bytes = 0;
      for (;;) {
        const { done: end, value } = await reader.read();
        if (end) break;
        bytes += value.length;
      }
      done = true;
      return { status: response.status, bytes, ms: performance.now() - start };
    })();
    const latencies = [];
    while (!done) {
      latencies.push(await greet());
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    return { ...(await download), greets: latencies.length, worstGreetMs: Math.max(0, ...latencies) };
  });
  const after = { rss: statusKib(pid, 'VmRSS'), hwm: statusKib(pid, 'VmHWM') };

  if (result.status !== 200 || result.bytes !== SIZE) throw new Error(`served ${result.status}, ${result.bytes} bytes`);
  const peakAdded = after.hwm - (reset ? before.rss : before.hwm);
  console.log(`vtnmodel:// file of ${mib(SIZE / 1024)} MiB read by page script in ${result.ms.toFixed(0)} ms ` +
    `(${((SIZE / 1048576) / (result.ms / 1000)).toFixed(0)} MiB/s)`);
  console.log(`  program's peak resident size: ${mib(after.hwm)} MiB (${mib(before.rss)} MiB before the request; ` +
    `${reset ? 'peak reset before it' : 'peak not resettable: compared with the earlier peak'})`);
  console.log(`  added while serving: ${mib(peakAdded)} MiB = ${(peakAdded / (SIZE / 1024)).toFixed(3)} of the file's size`);
  console.log(`  greet answered ${result.greets} times meanwhile, slowest ${result.worstGreetMs.toFixed(1)} ms`);
} finally {
  await app?.stop();
  sandbox.remove();
  display.stop();
}
