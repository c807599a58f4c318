import { useCallback, useRef, useState } from 'react';
import { byteArray, type Call } from '../commands';
import { plainError } from '../plain-error';
import { offerDownload } from '../files';
import type { ShellOps } from '../shell/useShell';
import {
  BACKUP_FILE_NAME,
  busyText,
  exportedText,
  exportFailedText,
  exportRefusal,
  importedText,
  importFailedText,
  importRefusal,
} from './texts';
import { useLatest } from '../use-latest';

export function useBackup(call: Call, shell: ShellOps) {
  const [passphrase, setPassphrase] = useState('');
  const [status, setStatus] = useState('');
  // What runs, for the busy line; the buttons wait while it does, so a double click exports or imports once.
  const [busy, setBusy] = useState('');
  const running = useRef(false);
  const latest = useLatest({ passphrase, chosen: shell.state.chosen, count: shell.state.dataPoints.length });
  const { loadDataPoints } = shell;

  const exportBackup = useCallback(async () => {
    const { passphrase: pass, chosen, count } = latest.current;
    if (chosen === null) return;
    const refusal = exportRefusal(pass);
    if (refusal !== null) {
      setStatus(refusal);
      return;
    }
    if (running.current) return;
    running.current = true;
    setBusy(busyText.exporting);
    try {
      const numbers = await call('export_vault', { profileId: chosen, passphrase: pass });
      offerDownload(Uint8Array.from(numbers), BACKUP_FILE_NAME, 'application/octet-stream');
      setStatus(exportedText(count));
    } catch (err) {
      setStatus(exportFailedText(plainError(err)));
    } finally {
      running.current = false;
      setBusy('');
    }
  }, [call, latest]);

  const importBackup = useCallback(
    async (file: File) => {
      const { passphrase: pass, chosen } = latest.current;
      if (chosen === null) return;
      const refusal = importRefusal(pass);
      if (refusal !== null) {
        setStatus(refusal);
        return;
      }
      if (running.current) return;
      running.current = true;
      setBusy(busyText.importing);
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        const count = await call('import_vault', { profileId: chosen, passphrase: pass, bytes: byteArray(bytes) });
        setStatus(importedText(count));
      } catch (err) {
        setStatus(importFailedText(plainError(err)));
        return;
      } finally {
        running.current = false;
        setBusy('');
      }
      await loadDataPoints(chosen);
    },
    [call, latest, loadDataPoints],
  );

  return { passphrase, setPassphrase, status, busy, exportBackup, importBackup };
}
