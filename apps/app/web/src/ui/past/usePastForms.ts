import { useCallback, useRef, useState } from 'react';
import { bytesOf, type Call, type SavedFormSummary } from '../commands';
import { plainError } from '../plain-error';
import { saveToDesktopOrDownload } from '../files';
import type { ShellOps } from '../shell/useShell';
import { busyText, redownloadedText, redownloadName, signedText } from './texts';

export function usePastForms(call: Call, shell: ShellOps) {
  const { dispatch, showError, refreshSavedForms } = shell;
  const chosen = shell.state.chosen;
  // One at a time, with a line saying what runs: a double click signs or saves once.
  const [busy, setBusy] = useState('');
  const running = useRef(false);
  const exclusive = useCallback(async (text: string, op: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(text);
    try {
      await op();
    } finally {
      running.current = false;
      setBusy('');
    }
  }, []);

  const redownloadPastForm = useCallback(
    (form: SavedFormSummary) =>
      exclusive(busyText.redownload(form), async () => {
        try {
          const answer = await call('saved_form_pdf', { instanceId: form.instance_id, versionNo: form.version_no });
          const { saved, fallback } = await saveToDesktopOrDownload(call, bytesOf(answer), redownloadName(form.name));
          if ('path' in saved) dispatch({ type: 'savedPath', path: saved.path });
          if (fallback !== null) showError(fallback);
          dispatch({ type: 'pastStatus', text: redownloadedText(form, saved) });
        } catch (err) {
          showError(plainError(err));
        }
      }),
    [call, dispatch, showError, exclusive],
  );

  const signPastForm = useCallback(
    (form: SavedFormSummary) =>
      exclusive(busyText.sign(form), async () => {
        try {
          const result = await call('sign_saved_form', { instanceId: form.instance_id });
          if (chosen !== null) await refreshSavedForms(chosen);
          dispatch({ type: 'pastStatus', text: signedText(form, result) });
        } catch (err) {
          showError(plainError(err));
        }
      }),
    [call, chosen, dispatch, refreshSavedForms, showError, exclusive],
  );

  return { redownloadPastForm, signPastForm, busy };
}
