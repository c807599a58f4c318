import { useCallback, useState } from 'react';
import type { Call } from '../commands';
import { plainError } from '../plain-error';
import { useLatest } from '../use-latest';

export function useCompanion(call: Call, showError: (text: string) => void) {
  const [extensionId, setExtensionId] = useState('');
  const [status, setStatus] = useState('');
  const latest = useLatest(extensionId);

  const registerCompanion = useCallback(async () => {
    setStatus('Registering…');
    try {
      setStatus(await call('register_companion', { extensionId: latest.current.trim() }));
    } catch (err) {
      showError(plainError(err));
      setStatus('');
    }
  }, [call, latest, showError]);

  return { extensionId, setExtensionId, status, registerCompanion };
}
