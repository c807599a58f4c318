// Starts of the program timed from the start of its process. WebKitWebDriver starts the program (it is how a
// page's timing can be read); it starts a small wrapper that notes the wall-clock time and then execs the program
// in the same process.
import fs from 'node:fs';
import path from 'node:path';

import { startApp } from '../../../libs/frame/tests/e2e/harness.mjs';
import { binary } from '../tests/e2e/veltrane.mjs';

// One start per call over `dataDir`: `measure(app)` gives named wall-clock times in ms (such as the page's
// performance.timeOrigin-based marks); each comes back as ms since the process started.
export function timedStarter(world, dataDir) {
  const stampFile = world.dataDir('process-start');
  const wrapper = world.dataDir('timed-app');
  fs.writeFileSync(wrapper, `#!/bin/sh\ndate +%s%N > '${stampFile}'\nexec '${path.resolve(binary)}' "$@"\n`, { mode: 0o755 });
  return async (measure) => {
    fs.rmSync(stampFile, { force: true });
    const app = await startApp({ binary: wrapper, env: world.env(dataDir) });
    try {
      const marks = await measure(app);
      const startedAt = Number(BigInt(fs.readFileSync(stampFile, 'utf8').trim()) / 1000n) / 1000;
      return Object.fromEntries(Object.entries(marks).map(([name, at]) => [name, at - startedAt]));
    } finally {
      await app.stop();
    }
  };
}
