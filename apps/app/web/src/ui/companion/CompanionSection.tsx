import type { UiStringFn } from '../i18n';
import { latinFieldDir, SECTION_NUMBER, Section, whileDisabled } from '../parts';
import { Rich } from '../rich';
import { button, input, mono, note, row, statusGreen } from '../style';

export function CompanionSection(p: {
  t: UiStringFn;
  extensionId: string;
  onExtensionId: (text: string) => void;
  status: string;
  onRegister: () => void;
}) {
  return (
    <Section heading={`${SECTION_NUMBER.companion} · ${p.t('companion.heading')}`} id="companion">
      <p style={{ ...note, margin: '0 0 10px' }}>
        <Rich text={p.t('companion.note')} />
      </p>
      <div style={row}>
        <input
          id="extension-id"
          value={p.extensionId}
          placeholder={p.t('companion.idPlaceholder')}
          dir={latinFieldDir(p.extensionId)}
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
