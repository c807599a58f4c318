import type { SavedFormSummary } from '../commands';
import type { UiStringFn } from '../i18n';
import { BusyLine, Section, whileDisabled } from '../parts';
import { button, colors, mono, note, row, statusGreen } from '../style';
import { localDateTime, summaryLine } from './texts';

export function PastFormsSection(p: {
  t: UiStringFn;
  forms: SavedFormSummary[];
  status: string;
  /** What runs now; the buttons wait while it does. */
  busy: string;
  onRedownload: (form: SavedFormSummary) => void;
  onSign: (form: SavedFormSummary) => void;
}) {
  return (
    <Section heading="3 · Past filled forms" id="past-forms">
      <p style={{ ...note, margin: 0 }}>
        Every form you fill is kept here as an encrypted, versioned copy — <strong>entirely on this device</strong>.
        Re-download or sign any of them; nothing was uploaded to save it.
      </p>
      <BusyLine id="past-busy" text={p.busy} />
      {p.status !== '' && (
        <p id="past-status" dir="auto" style={statusGreen}>
          {p.status}
        </p>
      )}
      {p.forms.length === 0 ? (
        <p style={{ opacity: 0.6, marginTop: 14 }}>
          No saved forms yet. Fill a form in the <strong>Forms to fill</strong> tab and it appears here automatically.
        </p>
      ) : (
        <div style={{ display: 'grid', gap: 10, marginTop: 14 }}>
          {p.forms.map((form) => (
            <div
              key={form.instance_id}
              className="past-form"
              data-instance={form.instance_id}
              style={{ border: `1px solid ${colors.border}`, borderRadius: 10, padding: '12px 14px' }}
            >
              <div>
                <strong dir="auto" style={{ overflowWrap: 'anywhere' }}>
                  {form.name}
                </strong>
                {form.signed && (
                  <span className="signed-mark" style={{ color: colors.green, fontSize: 12, marginInlineStart: 8 }}>
                    · ✓ signed
                  </span>
                )}
              </div>
              <div style={{ fontFamily: mono, fontSize: 12, color: colors.grey, margin: '4px 0 10px' }}>
                {summaryLine(form, localDateTime)}
              </div>
              <div style={row}>
                <button
                  type="button"
                  className="redownload"
                  style={{ ...button, ...whileDisabled(p.busy !== '') }}
                  disabled={p.busy !== ''}
                  onClick={() => p.onRedownload(form)}
                >
                  {p.t('forms.redownload')}
                </button>
                {!form.signed && (
                  <button
                    type="button"
                    className="sign"
                    style={{ ...button, ...whileDisabled(p.busy !== '') }}
                    disabled={p.busy !== ''}
                    onClick={() => p.onSign(form)}
                  >
                    Sign (device key)
                  </button>
                )}
              </div>
            </div>
          ))}
        </div>
      )}
    </Section>
  );
}
