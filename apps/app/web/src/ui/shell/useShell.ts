// The shell's operations over its reducer: start, lock screen, profiles, data points, saved forms.
import { type Dispatch, useCallback, useMemo, useReducer, useRef } from 'react';
import { fillLanguageCodes } from '../../engine/languages';
import type { Call } from '../commands';
import { plainError } from '../plain-error';
import { type ShellAction, type ShellState, shellReducer, initialShell, removalOpen } from './state';

const FILL_CODES: ReadonlySet<string> = new Set(fillLanguageCodes());

export interface ShellOps {
  state: ShellState;
  dispatch: Dispatch<ShellAction>;
  /** Runs a call; a rejection goes to the error line and the call resolves with nothing. */
  reportFailure: <T>(pending: Promise<T>) => Promise<T | undefined>;
  showError: (text: string) => void;
  checkLockStatus: () => Promise<void>;
  submitPassphrase: () => Promise<void>;
  lockNow: () => Promise<void>;
  loadProfiles: () => Promise<void>;
  chooseProfile: (id: string) => Promise<void>;
  loadDataPoints: (id: string) => Promise<void>;
  refreshSavedForms: (id: string) => Promise<void>;
  addProfile: () => Promise<void>;
  removeProfile: () => Promise<void>;
  cancelRemoveProfile: () => void;
  chooseFillLanguage: (code: string) => Promise<void>;
}

export function useShell(call: Call, startLang: string, beforeLock: () => void): ShellOps {
  const [state, dispatch] = useReducer(shellReducer, startLang, initialShell);
  // Async steps read the state as it is when they continue, not as it was when they started.
  const latest = useRef(state);
  latest.current = state;

  const showError = useCallback((text: string) => dispatch({ type: 'error', text }), []);

  const reportFailure = useCallback(async <T>(pending: Promise<T>): Promise<T | undefined> => {
    try {
      return await pending;
    } catch (err) {
      dispatch({ type: 'error', text: plainError(err) });
      return undefined;
    }
  }, []);

  const loadProfiles = useCallback(async () => {
    const profiles = await reportFailure(call('list_profiles'));
    if (profiles !== undefined) dispatch({ type: 'profiles', profiles });
  }, [call, reportFailure]);

  const loadDataPoints = useCallback(
    async (id: string) => {
      const points = await reportFailure(call('list_data_points', { profileId: id }));
      if (points !== undefined) dispatch({ type: 'dataPoints', profileId: id, points, fillCodes: FILL_CODES });
    },
    [call, reportFailure],
  );

  const refreshSavedForms = useCallback(
    async (id: string) => {
      const forms = await reportFailure(call('list_saved_forms', { profileId: id }));
      if (forms !== undefined) dispatch({ type: 'savedForms', profileId: id, forms });
    },
    [call, reportFailure],
  );

  const chooseProfile = useCallback(
    async (id: string) => {
      dispatch({ type: 'choose', id });
      await Promise.all([loadDataPoints(id), refreshSavedForms(id)]);
    },
    [loadDataPoints, refreshSavedForms],
  );

  const checkLockStatus = useCallback(async () => {
    try {
      const status = await call('lock_status');
      dispatch({ type: 'lockStatus', hasPassphrase: status.has_passphrase, unlocked: status.unlocked });
      if (status.unlocked) await loadProfiles();
    } catch {
      // the lock screen stays, offering to set a passphrase
    }
  }, [call, loadProfiles]);

  const submitPassphrase = useCallback(async () => {
    dispatch({ type: 'lockError', text: '' });
    const { hasPassphrase, lockInput } = latest.current;
    try {
      await call(hasPassphrase ? 'unlock' : 'set_passphrase', { passphrase: lockInput });
    } catch (err) {
      dispatch({ type: 'lockError', text: plainError(err) });
      return;
    }
    dispatch({ type: 'unlocked' });
    await loadProfiles();
  }, [call, loadProfiles]);

  const lockNow = useCallback(async () => {
    beforeLock();
    try {
      await call('lock_app');
    } catch (err) {
      // the view locks anyway; the backend keeps its own lock rule
      dispatch({ type: 'error', text: plainError(err) });
    }
    dispatch({ type: 'locked' });
  }, [call, beforeLock]);

  const addProfile = useCallback(async () => {
    const name = latest.current.newProfileName.trim();
    if (name === '') return;
    const id = crypto.randomUUID();
    try {
      await call('create_profile', { id, name });
    } catch (err) {
      // a profile that was not created is never chosen
      dispatch({ type: 'error', text: plainError(err) });
      return;
    }
    dispatch({ type: 'newProfileName', text: '' });
    await loadProfiles();
    await chooseProfile(id);
  }, [call, loadProfiles, chooseProfile]);

  const removeProfile = useCallback(async () => {
    const current = latest.current;
    const id = current.chosen;
    if (id === null || !removalOpen(current)) return;
    const wrong = 'profile.removePassWrong';
    if (current.removalPassphrase.trim() === '') {
      dispatch({ type: 'removalError', text: wrong });
      return;
    }
    try {
      await call('delete_profile', { id, passphrase: current.removalPassphrase });
    } catch {
      dispatch({ type: 'removalError', text: wrong });
      return;
    }
    dispatch({ type: 'closeRemoval' });
    dispatch({ type: 'profileRemoved', id });
    await loadProfiles();
  }, [call, loadProfiles]);

  const cancelRemoveProfile = useCallback(() => dispatch({ type: 'closeRemoval' }), []);

  const chooseFillLanguage = useCallback(
    async (code: string) => {
      dispatch({ type: 'fillLang', code });
      const id = latest.current.chosen;
      if (id === null) return;
      try {
        await call('upsert_data_point', { profileId: id, key: 'native_language', value: code });
      } catch {
        // storing the fill language is best effort
      }
    },
    [call],
  );

  return useMemo(
    () => ({
      state,
      dispatch,
      reportFailure,
      showError,
      checkLockStatus,
      submitPassphrase,
      lockNow,
      loadProfiles,
      chooseProfile,
      loadDataPoints,
      refreshSavedForms,
      addProfile,
      removeProfile,
      cancelRemoveProfile,
      chooseFillLanguage,
    }),
    [
      state,
      reportFailure,
      showError,
      checkLockStatus,
      submitPassphrase,
      lockNow,
      loadProfiles,
      chooseProfile,
      loadDataPoints,
      refreshSavedForms,
      addProfile,
      removeProfile,
      cancelRemoveProfile,
      chooseFillLanguage,
    ],
  );
}
