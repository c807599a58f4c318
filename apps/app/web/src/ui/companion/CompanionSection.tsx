import type { UiStringFn } from '../i18n';
import { Section, whileDisabled } from '../parts';
import { button, input, mono, note, row, statusGreen } from '../style';

export function CompanionSection(p: {
  t: UiStringFn;
  extensionId: string;
  onExtensionId: (text: string) => void;
  status: string;
  onRegister: () => void;
}) {
  return (
    <Section heading="6 · Browser companion (extension)" id="companion">
      <p style={{ ...note, margin: '0 0 10px' }}>
        Let the browser extension fill web forms from <strong>this app’s</strong> vault over a local bridge — your keys
        stay here, never in the extension. Paste the extension’s id (from{' '}
        <code style={{ fontFamily: mono }}>chrome://extensions</code>) and register.
      </p>
      <div style={row}>
        <input
          id="extension-id"
          value={p.extensionId}
          placeholder="extension id (e.g. abcdef…)"
          dir="ltr"
          onChange={(e) => p.onExtensionId(e.target.value)}
          style={{ ...input, fontFamily: mono, flex: '0 1 340px' }}
        />
        <button
          id="register-companion"
          type="button"
          style={{ ...button, ...whileDisabled(p.status === 'Registering…') }}
          disabled={p.status === 'Registering…'}
          onClick={p.onRegister}
        >
          {p.t('companion.register')}
        </button>
      </div>
      {p.status !== '' && (
        <p id="companion-status" dir="auto" style={{ ...statusGreen, overflowWrap: 'anywhere' }}>
          {p.status}
        </p>
      )}
    </Section>
  );
}
