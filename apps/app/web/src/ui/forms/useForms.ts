// The forms screen's state, held by the shell's screen component so that it outlives tab changes and locks.
import { useCallback, useMemo, useReducer } from 'react';
import type { Call } from '../commands';
import { offerDownload } from '../files';
import { engines } from './engines';
import { type Engines, type FormsFlows, makeFlows, type ShellLink } from './flows';
import { type FormsAction, type FormsPatch, type FormsState, formsReducer, initialForms } from './state';
import { useLatest } from '../use-latest';

export interface FormsScreen {
  state: FormsState;
  dispatch: (action: FormsAction) => void;
  set: (patch: FormsPatch) => void;
  flows: FormsFlows;
}

export function useForms(call: Call, shell: ShellLink, engineSet: Engines = engines): FormsScreen {
  const [state, dispatch] = useReducer(formsReducer, initialForms);
  // The flows are asynchronous: each step reads the state and the shell as they are then.
  const latestState = useLatest(state);
  const latestShell = useLatest(shell);

  const flows = useMemo(
    () =>
      makeFlows({
        call,
        engines: engineSet,
        state: () => latestState.current,
        dispatch,
        shell: () => latestShell.current,
        download: offerDownload,
      }),
    [call, engineSet, latestShell, latestState],
  );

  const set = useCallback((patch: FormsPatch) => dispatch({ type: 'set', patch }), []);
  return { state, dispatch, set, flows };
}
