// Memory of a program at rest: the proportional set size (PSS) of a process and every process below it (the
// web view's web and network processes), some seconds after it started.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

import { firstOf, sleep } from '../../../libs/frame/tests/e2e/harness.mjs';

export const MINI_BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

function childrenOf(pid) {
  const out = [];
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return out;
  }
  for (const task of tasks) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (text) out.push(...text.split(/\s+/).map(Number));
    } catch {
      // The task ended meanwhile.
    }
  }
  return out;
}

function pssKib(pid) {
  try {
    const line = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n').find((l) => l.startsWith('Pss:'));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function commOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

// PSS in KiB of `pid` and all its descendants, with each process's share by name.
export function treePss(pid) {
  const parts = {};
  let total = 0;
  const queue = [pid];
  while (queue.length) {
    const p = queue.shift();
    const kib = pssKib(p);
    total += kib;
    const name = commOf(p);
    parts[name] = (parts[name] ?? 0) + kib;
    queue.push(...childrenOf(p));
  }
  return { total, parts };
}

// Starts `command` with `env`, waits `afterMs`, measures its tree and ends it.
export async function idlePss(command, args, env, afterMs) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    await sleep(afterMs);
    if (child.exitCode !== null) throw new Error(`${command} ended before it was measured (${child.exitCode})`);
    return treePss(child.pid);
  } finally {
    child.kill('SIGTERM');
    await firstOf(() => exited, (signal) => sleep(5000, { signal }));
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
}
