import { useCallback } from 'react';
import { bytesOf, type Call, errorText, type SavedFormSummary } from '../commands';
import { saveToDesktopOrDownload } from '../files';
import type { ShellOps } from '../shell/useShell';
import { redownloadedText, redownloadName, signedText } from './texts';

export function usePastForms(call: Call, shell: ShellOps) {
  const { dispatch, showError, refreshSavedForms } = shell;
  const chosen = shell.state.chosen;

  const redownloadPastForm = useCallback(
    async (form: SavedFormSummary) => {
      try {
        const answer = await call('saved_form_pdf', { instanceId: form.instance_id, versionNo: form.version_no });
        const saved = await saveToDesktopOrDownload(call, bytesOf(answer), redownloadName(form.name));
        if (saved.path !== undefined) dispatch({ type: 'savedPath', path: saved.path });
        if (saved.fallback !== undefined) showError(saved.fallback);
        dispatch({ type: 'pastStatus', text: redownloadedText(form) });
      } catch (err) {
        showError(errorText(err));
      }
    },
    [call, dispatch, showError],
  );

  const signPastForm = useCallback(
    async (form: SavedFormSummary) => {
      try {
        const result = await call('sign_saved_form', { instanceId: form.instance_id });
        if (chosen !== null) await refreshSavedForms(chosen);
        dispatch({ type: 'pastStatus', text: signedText(form, result) });
      } catch (err) {
        showError(errorText(err));
      }
    },
    [call, chosen, dispatch, refreshSavedForms, showError],
  );

  return { redownloadPastForm, signPastForm };
}
