// Mounts single components in the real window for scripted journeys (WebDriver), away from the screens that
// normally hold them; loaded as a chunk of its own only when a journey asks for it.
import { createRoot } from 'react-dom/client';
import type { Root } from 'react-dom/client';

import type { EngineUse } from '../engine-worker/client';
import { FormCanvas } from './form-canvas/FormCanvas';
import { engineClient, engines, windowThreadEngines } from './forms/engines';
import type { Engines } from './forms/flows';
import { SignPad } from './sign-pad/SignPad';
import type { Stamp } from './sign-pad/SignPad';

export * as overlayPng from './sign-pad/overlay-png';
// The backend's lock, for driving the engine on owner-protected forms as the screens do.
export { pdfLock } from './pdf-lock';

/** How many of the forms screen's engine operations ran in the engine worker and how many on the window's thread. */
export const engineUse = (): EngineUse => ({ ...engineClient.use });

/** The forms screen's engine as it runs, or the same operations kept on the window's thread. */
export const enginesOn = (where: 'worker' | 'window'): Engines => (where === 'worker' ? engines : windowThreadEngines);

let root: Root | null = null;
let host: HTMLElement | null = null;

function freshRoot(): Root {
  root?.unmount();
  host?.remove();
  host = document.createElement('div');
  host.id = 'automation-mount';
  document.body.append(host);
  root = createRoot(host);
  return root;
}

export function unmount(): void {
  root?.unmount();
  host?.remove();
  root = null;
  host = null;
}

/**
 * Opens the sign pad; resolves with the first exported bytes, or null when cancelled. `onEachExport` sees every
 * export (a benchmark presses "Done" again and again).
 */
export function mountSignPad(
  pdfBytes: Uint8Array,
  stamps: Stamp[],
  onEachExport?: (bytes: Uint8Array) => void,
): Promise<Uint8Array | null> {
  return new Promise((resolve) => {
    const onExport = (bytes: Uint8Array) => {
      onEachExport?.(bytes);
      resolve(bytes);
    };
    freshRoot().render(
      <SignPad pdfBytes={pdfBytes} stamps={stamps} onExport={onExport} onClose={() => resolve(null)} />,
    );
  });
}

/** Shows the live form view; every onEdit call is appended to the returned list, and pending edits follow them. */
export function mountFormCanvas(
  bytes: Uint8Array,
  options: { labels?: Record<string, string>; values?: Record<string, string>; showTranslated?: boolean } = {},
): Array<[string, string]> {
  const calls: Array<[string, string]> = [];
  const r = freshRoot();
  const edits: Record<string, string> = {};
  const render = () =>
    r.render(
      <FormCanvas
        bytes={bytes}
        edits={{ ...edits }}
        onEdit={(name, value) => {
          calls.push([name, value]);
          edits[name] = value;
          render();
        }}
        {...options}
      />,
    );
  render();
  return calls;
}
