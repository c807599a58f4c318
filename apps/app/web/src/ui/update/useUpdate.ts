import { useCallback, useEffect, useRef, useState } from 'react';
import type { Call } from '../commands';
import { plainError } from '../plain-error';

export function useUpdate(call: Call, showError: (text: string) => void) {
  const [offer, setOffer] = useState<{ version: string; notes: string } | null>(null);
  const [banner, setBanner] = useState(false);
  const [installing, setInstalling] = useState(false);
  const checked = useRef(false);

  // Once per start, locked or not; a failed check is silent.
  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    call('check')
      .then((found) => {
        if (found.available && found.version !== null) {
          setOffer({ version: found.version, notes: found.notes ?? '' });
          setBanner(true);
        }
      })
      .catch(() => {});
  }, [call]);

  const installUpdate = useCallback(async () => {
    if (offer === null) return;
    setInstalling(true);
    try {
      await call('download_and_install');
      await call('restart');
    } catch (err) {
      showError(`Update failed: ${plainError(err)}`);
      setInstalling(false);
    }
  }, [call, offer, showError]);

  return { offer, banner, installing, installUpdate, later: () => setBanner(false) };
}
