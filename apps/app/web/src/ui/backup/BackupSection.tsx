import { useRef } from 'react';
import type { UiStringFn } from '../i18n';
import { BusyLine, Section, whileDisabled } from '../parts';
import { button, colors, input, note, primaryButton, row } from '../style';

export function BackupSection(p: {
  t: UiStringFn;
  passphrase: string;
  onPassphrase: (text: string) => void;
  status: string;
  busy: string;
  onExport: () => void;
  onImport: (file: File) => void;
}) {
  const fileInput = useRef<HTMLInputElement>(null);
  return (
    <Section heading="Backup & transfer (encrypted)" id="backup">
      <p style={{ ...note, margin: '0 0 10px' }}>
        Export this profile’s vault to a passphrase-encrypted file and import it on another device — or into the browser
        extension (same format). There is no plaintext export.
      </p>
      <div style={row}>
        <input
          id="backup-passphrase"
          type="password"
          value={p.passphrase}
          placeholder="backup passphrase (remember it!)"
          dir="auto"
          onChange={(e) => p.onPassphrase(e.target.value)}
          style={{ ...input, flex: '0 1 280px' }}
        />
        <button
          id="backup-export"
          type="button"
          style={{ ...primaryButton, ...whileDisabled(p.busy !== '') }}
          disabled={p.busy !== ''}
          onClick={p.onExport}
        >
          {p.t('backup.exportEncrypted')}
        </button>
        <label style={{ ...button, display: 'inline-block', ...whileDisabled(p.busy !== '') }}>
          Import file…
          <input
            id="backup-file"
            ref={fileInput}
            type="file"
            accept=".vtnvault"
            disabled={p.busy !== ''}
            style={{ display: 'none' }}
            onChange={(e) => {
              const file = e.target.files?.[0];
              // reset, so that choosing the same file again runs the import again
              if (fileInput.current !== null) fileInput.current.value = '';
              if (file !== undefined) p.onImport(file);
            }}
          />
        </label>
      </div>
      <BusyLine id="backup-busy" text={p.busy} />
      {p.status !== '' && (
        <p id="backup-status" dir="auto" style={{ fontSize: 14, marginTop: 10, color: colors.text }}>
          {p.status}
        </p>
      )}
    </Section>
  );
}
