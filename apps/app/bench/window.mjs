// The program in its real window for a benchmark: a private X server, a temporary HOME with its own XDG
// folders (the program's default data directory lies among them) and no session bus.
import { makeSandbox, startApp, startDisplay } from '../../../libs/frame/tests/e2e/harness.mjs';
import { NO_BUS, requireBinary } from '../tests/e2e/veltrane.mjs';

export async function benchWindow(name) {
  const binary = requireBinary();
  const display = await startDisplay();
  const sandbox = makeSandbox(`veltrane-${name}-bench-`);
  return {
    sandbox,
    // Once its page has loaded. A benchmark's timed loop runs in one page script, hence the long script timeout.
    start: async ({ scriptTimeoutMs = 600000 } = {}) => {
      const app = await startApp({
        binary,
        env: { ...sandbox.env, DISPLAY: display.name, GDK_BACKEND: 'x11', DBUS_SESSION_BUS_ADDRESS: NO_BUS },
        scriptTimeoutMs,
      });
      try {
        await app.waitFor(() => document.readyState === 'complete', { what: 'the app page to load' });
      } catch (error) {
        await app.stop();
        throw error;
      }
      return app;
    },
    remove: () => {
      sandbox.remove();
      display.stop();
    },
  };
}
