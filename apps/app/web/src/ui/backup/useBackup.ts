import { useCallback, useRef, useState } from 'react';
import { byteArray, type Call, errorText } from '../commands';
import { offerDownload } from '../files';
import type { ShellOps } from '../shell/useShell';
import { BACKUP_FILE_NAME, exportedText, exportFailedText, exportRefusal, importedText, importFailedText, importRefusal } from './texts';

export function useBackup(call: Call, shell: ShellOps) {
  const [passphrase, setPassphrase] = useState('');
  const [status, setStatus] = useState('');
  const current = useRef({ passphrase, chosen: shell.state.chosen, count: shell.state.dataPoints.length });
  current.current = { passphrase, chosen: shell.state.chosen, count: shell.state.dataPoints.length };
  const { loadDataPoints } = shell;

  const exportBackup = useCallback(async () => {
    const { passphrase: pass, chosen, count } = current.current;
    if (chosen === null) return;
    const refusal = exportRefusal(pass);
    if (refusal !== null) {
      setStatus(refusal);
      return;
    }
    try {
      const numbers = await call('export_vault', { profileId: chosen, passphrase: pass });
      offerDownload(Uint8Array.from(numbers), BACKUP_FILE_NAME, 'application/octet-stream');
      setStatus(exportedText(count));
    } catch (err) {
      setStatus(exportFailedText(errorText(err)));
    }
  }, [call]);

  const importBackup = useCallback(
    async (file: File) => {
      const { passphrase: pass, chosen } = current.current;
      if (chosen === null) return;
      const refusal = importRefusal(pass);
      if (refusal !== null) {
        setStatus(refusal);
        return;
      }
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        const count = await call('import_vault', { profileId: chosen, passphrase: pass, bytes: byteArray(bytes) });
        setStatus(importedText(count));
      } catch (err) {
        setStatus(importFailedText(errorText(err)));
        return;
      }
      await loadDataPoints(chosen);
    },
    [call, loadDataPoints],
  );

  return { passphrase, setPassphrase, status, exportBackup, importBackup };
}
