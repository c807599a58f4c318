// Peak memory of the program while it answers one large command call sent by the page, against the call's
// body: `lock_status` with 64 and 128 MiB of `{}` under a key it never reads, `greet` with 64 MiB of them
// beside its name, and `save_to_desktop` with an 80 MiB byte array. The program's peak resident size is reset
// before each call, so the peak is what the call added (WebKit's own copy of the body included). Goal: at most
// 4 bodies. Each call has a program of its own, so no call finds memory that an earlier one left behind.
//   APP_BINARY=build/apps/app/app node apps/app/bench/call_memory.bench.mjs
import fs from 'node:fs';

import { programPid, statusKib } from './program-process.mjs';
import { benchWindow } from './window.mjs';

const GOAL = 4;
const MIB = 1024 * 1024;

const shapes = [
  { label: 'lock_status, 64 MiB of {} under an unused key', command: 'lock_status', kind: 'objects', mib: 64 },
  { label: 'lock_status, 128 MiB of {} under an unused key', command: 'lock_status', kind: 'objects', mib: 128 },
  { label: 'greet, 64 MiB of {} beside its name', command: 'greet', kind: 'objects', mib: 64, before: '"name":"Ada",' },
  { label: 'save_to_desktop, a byte array of 80 MiB', command: 'save_to_desktop', kind: 'bytes', mib: 80 },
];

async function measure(app, pid, shape) {
  // The body is built in the page first and kept there, so only its way through the program is measured.
  const bodyBytes = await app.evaluate((s) => {
    if (s.kind === 'objects') {
      const size = s.mib * 1048576;
      const head = `{${s.before ?? ''}"unused":[{}`;
      window.benchBody = head + ',{}'.repeat(Math.floor((size - head.length - 2) / 3)) + ']}';
    } else {
      const parts = [];
      let x = 7;
      for (let i = 0; i < s.mib * 1048576; ++i) {
        x = (x * 1103515245 + 12345) % 2147483648;
        parts.push((x >> 16) % 256);
      }
      window.benchBody = `{"bytes":[${parts.join(',')}],"filename":"big.pdf"}`;
    }
    return window.benchBody.length;
  }, shape);
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const before = statusKib(pid, 'VmRSS');
  const answer = await app.evaluate(async (command) => {
    const response = await fetch(`ipc://localhost/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: window.benchBody,
    });
    window.benchBody = undefined;
    return { status: response.status, text: (await response.text()).slice(0, 200) };
  }, shape.command);
  const peak = statusKib(pid, 'VmHWM') - before;
  if (answer.status !== 200) throw new Error(`${shape.command}: ${answer.status} ${answer.text}`);
  const ratio = peak / 1024 / (bodyBytes / MIB);
  console.log(`  ${shape.label}: body ${(bodyBytes / MIB).toFixed(0)} MiB, peak added ${(peak / 1024).toFixed(0)} MiB = ` +
    `${ratio.toFixed(2)} bodies: ${ratio <= GOAL ? 'met' : 'MISSED'}`);
}

const bench = await benchWindow('call-memory');
try {
  console.log(`peak memory of the program for one call, against its body (goal: at most ${GOAL} bodies)`);
  for (const shape of shapes) {
    const app = await bench.start();
    try {
      const pid = programPid(bench.sandbox.home);
      await measure(app, pid, shape);
    } finally {
      await app.stop();
    }
  }
} finally {
  bench.remove();
}
