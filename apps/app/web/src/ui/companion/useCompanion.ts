import { useCallback, useRef, useState } from 'react';
import type { Call } from '../commands';
import { plainError } from '../plain-error';

export function useCompanion(call: Call, showError: (text: string) => void) {
  const [extensionId, setExtensionId] = useState('');
  const [status, setStatus] = useState('');
  const current = useRef(extensionId);
  current.current = extensionId;

  const registerCompanion = useCallback(async () => {
    setStatus('Registering…');
    try {
      setStatus(await call('register_companion', { extensionId: current.current.trim() }));
    } catch (err) {
      showError(plainError(err));
      setStatus('');
    }
  }, [call, showError]);

  return { extensionId, setExtensionId, status, registerCompanion };
}
