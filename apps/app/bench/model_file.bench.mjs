// A 200 MiB model file over vtnmodel:// in the real window: its speed against the same file from a loopback
// HTTP server fetched by the same page (WebKit's own network path; goal: at least 0.8 of its speed), the
// program's peak memory while it serves the file (the frame streams it from disk), and `greet` calls answered
// while the file is on its way. The page reads each body as a stream and keeps none of it. The HTTP server
// listens on the loopback origin that the page policy of a test build admits; a build without one reports
// the scheme alone.
//   APP_BINARY=build/apps/app/app node apps/app/bench/model_file.bench.mjs
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { programPid, statusKib } from './program-process.mjs';
import { benchWindow } from './window.mjs';

const SIZE = 200 * 1024 * 1024;
const ROUNDS = 3;
const GOAL = 0.8;

const mib = (kib) => (kib / 1024).toFixed(1);

// Reads a whole body in the page as a stream, keeping none of it; the best of ROUNDS reads, in MiB/s.
async function pageReadSpeed(app, url) {
  let best = 0;
  for (let i = 0; i < ROUNDS; ++i) {
    const result = await app.evaluate(async (address) => {
      const start = performance.now();
      const response = await fetch(address);
      const reader = response.body.getReader();
      let bytes = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        bytes += value.length;
      }
      return { status: response.status, bytes, ms: performance.now() - start };
    }, url);
    if (result.status !== 200 || result.bytes !== SIZE) throw new Error(`${url}: ${result.status}, ${result.bytes} bytes`);
    best = Math.max(best, SIZE / 1048576 / (result.ms / 1000));
  }
  return best;
}

// The loopback origin that the page's policy admits in connect-src, if any (test builds admit one).
async function admittedLoopbackOrigin(app) {
  const policy = await app.evaluate(async () => (await fetch('/index.html')).headers.get('Content-Security-Policy') ?? '');
  const connect = policy.split(';').map((d) => d.trim()).find((d) => d.startsWith('connect-src')) ?? '';
  return connect.split(/\s+/).find((source) => /^http:\/\/127\.0\.0\.1:\d+$/.test(source));
}

function serveOverHttp(file, port) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, {
      'Content-Type': 'application/octet-stream',
      'Content-Length': SIZE,
      'Access-Control-Allow-Origin': '*',
    });
    fs.createReadStream(file, { highWaterMark: 1024 * 1024 }).pipe(response);
  });
  // A window test may hold the port for a moment (its own loopback server): try again for a while.
  return new Promise((resolve, reject) => {
    let tries = 0;
    server.on('error', (error) => {
      if (error.code !== 'EADDRINUSE' || ++tries > 40) reject(error);
      else setTimeout(() => server.listen(port, '127.0.0.1'), 500);
    });
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

const bench = await benchWindow('model');
let app;
try {
  const models = path.join(bench.sandbox.dirs.data, 'com.orvanta.app', 'models');
  fs.mkdirSync(models, { recursive: true });
  const chunk = Buffer.alloc(1024 * 1024, 0x5a);
  const file = path.join(models, 'big.onnx');
  const fd = fs.openSync(file, 'w');
  for (let i = 0; i < SIZE / chunk.length; ++i) fs.writeSync(fd, chunk);
  fs.closeSync(fd);

  app = await bench.start();
  const pid = programPid(bench.sandbox.home);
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

  // Speed: the same file over the scheme and over loopback HTTP, alternately, best of each.
  const origin = await admittedLoopbackOrigin(app);
  const scheme = await pageReadSpeed(app, 'vtnmodel://localhost/big.onnx');
  if (!origin) {
    console.log(`  speed over vtnmodel://: ${scheme.toFixed(0)} MiB/s (best of ${ROUNDS}); this build's page policy ` +
      'admits no loopback HTTP origin, so there is no HTTP baseline (use a test build)');
  } else {
    const server = await serveOverHttp(file, Number(new URL(origin).port));
    try {
      const overHttp = await pageReadSpeed(app, `${origin}/big.onnx`);
      const ratio = scheme / overHttp;
      console.log(`  speed, best of ${ROUNDS}: vtnmodel:// ${scheme.toFixed(0)} MiB/s, loopback HTTP ${overHttp.toFixed(0)} ` +
        `MiB/s: ratio ${ratio.toFixed(2)} (goal at least ${GOAL}: ${ratio >= GOAL ? 'met' : 'MISSED'})`);
    } finally {
      server.close();
    }
  }
} finally {
  await app?.stop();
  bench.remove();
}
