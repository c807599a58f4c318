// The forms screen's state, held by the shell's screen component so that it outlives tab changes and locks.
import { useCallback, useMemo, useReducer, useRef } from 'react';
import type { Call } from '../commands';
import { offerDownload } from '../files';
import { engines } from './engines';
import { type Engines, type FormsFlows, makeFlows, type ShellLink } from './flows';
import { type FormsAction, type FormsPatch, type FormsState, formsReducer, initialForms } from './state';

export interface FormsScreen {
  state: FormsState;
  dispatch: (action: FormsAction) => void;
  set: (patch: FormsPatch) => void;
  flows: FormsFlows;
}

export function useForms(call: Call, shell: ShellLink, engineSet: Engines = engines): FormsScreen {
  const [state, dispatch] = useReducer(formsReducer, initialForms);
  // The flows are asynchronous: each step reads the state and the shell as they are then.
  const latest = useRef(state);
  latest.current = state;
  const shellNow = useRef(shell);
  shellNow.current = shell;

  const flows = useMemo(
    () =>
      makeFlows({
        call,
        engines: engineSet,
        state: () => latest.current,
        dispatch,
        shell: () => shellNow.current,
        download: offerDownload,
      }),
    [call, engineSet],
  );

  const set = useCallback((patch: FormsPatch) => dispatch({ type: 'set', patch }), []);
  return { state, dispatch, set, flows };
}
