// The program's own process under WebKitWebDriver, and its memory figures from /proc.
import fs from 'node:fs';

import { requireBinary } from '../tests/e2e/veltrane.mjs';

// Found by its executable and its private HOME.
export function programPid(home) {
  const exe = fs.realpathSync(requireBinary());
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

// A KiB figure of /proc/<pid>/status, such as VmRSS or VmHWM.
export const statusKib = (pid, field) => {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return Number(line.split(/\s+/)[1]);
};
