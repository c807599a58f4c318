// The forms screen's state, held by the shell's screen component so that it outlives tab changes and locks.
import { useCallback, useMemo, useReducer, useRef } from 'react';
import type { Call } from '../commands';
import { offerDownload } from '../files';
import { drawPreview, engines } from './engines';
import { type Engines, type FormsFlows, makeFlows, type ShellLink } from './flows';
import { type FormsAction, type FormsPatch, type FormsState, formsReducer, initialForms } from './state';

export interface FormsScreen {
  state: FormsState;
  dispatch: (action: FormsAction) => void;
  set: (patch: FormsPatch) => void;
  flows: FormsFlows;
  /** The preview canvas registers itself here; a newly shown canvas draws the current document. */
  previewRef: (canvas: HTMLCanvasElement | null) => void;
}

export function useForms(call: Call, shell: ShellLink, engineSet: Engines = engines): FormsScreen {
  const [state, dispatch] = useReducer(formsReducer, initialForms);
  // The flows are asynchronous: each step reads the state and the shell as they are then.
  const latest = useRef(state);
  latest.current = state;
  const shellNow = useRef(shell);
  shellNow.current = shell;
  const canvas = useRef<HTMLCanvasElement | null>(null);

  const flows = useMemo(
    () =>
      makeFlows({
        call,
        engines: engineSet,
        state: () => latest.current,
        dispatch,
        shell: () => shellNow.current,
        drawPreview: async (bytes) => {
          if (canvas.current !== null) await drawPreview(bytes, canvas.current);
        },
        clearPreview: () => {
          const c = canvas.current;
          if (c !== null) c.getContext('2d')?.clearRect(0, 0, c.width, c.height);
        },
        download: offerDownload,
      }),
    [call, engineSet],
  );

  const previewRef = useCallback((element: HTMLCanvasElement | null) => {
    canvas.current = element;
    const doc = latest.current.doc;
    if (element !== null && doc !== null) {
      drawPreview(doc, element).catch((err: unknown) => shellNow.current.showError(String(err instanceof Error ? err.message : err)));
    }
  }, []);

  const set = useCallback((patch: FormsPatch) => dispatch({ type: 'set', patch }), []);
  return { state, dispatch, set, flows, previewRef };
}
