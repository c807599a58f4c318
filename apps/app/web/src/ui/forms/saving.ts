// Where a flow's result goes: the Desktop (else a download), and the profile's past forms.
import { byteArray } from '../commands';
import { saveToDesktopOrDownload } from '../files';
import type { Kit, Run } from './flow-kit';
import * as say from './texts';
import type { SavedTo } from './texts';

export function makeSaving({ env, fail }: Kit) {
  const { call } = env;

  const saveFile = async (bytes: Uint8Array, name: string): Promise<SavedTo> => {
    const { saved, fallback } = await saveToDesktopOrDownload(call, bytes, name, env.download);
    if ('path' in saved) env.shell().setSavedPath(saved.path);
    if (fallback !== null) env.shell().showError(fallback);
    return saved;
  };

  const saveToPastForms = async (run: Run, name: string, filled: number, total: number, bytes: Uint8Array) => {
    const profileId = run.profileId;
    if (profileId === null) return;
    try {
      const saved = await call('save_brought_form', {
        profileId,
        name,
        fieldsFilled: filled,
        fieldsTotal: total,
        pdf: byteArray(bytes),
      });
      const shell = env.shell();
      await shell.refreshSavedForms(profileId);
      shell.setPastStatus(say.savedToPastForms(name, saved.version_no));
    } catch (err) {
      fail(err);
    }
  };

  return { saveFile, saveToPastForms };
}

export type Saving = ReturnType<typeof makeSaving>;
