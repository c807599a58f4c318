import type { SavedFormSummary } from '../commands';
import type { UiStringFn } from '../i18n';
import { BusyLine, SECTION_NUMBER, Section, whileDisabled } from '../parts';
import { Rich } from '../rich';
import { button, colors, mono, note, row, statusGreen } from '../style';
import { localDateTime, summaryLine } from './texts';

export function PastFormsSection(p: {
  t: UiStringFn;
  /** The interface language, for the dates. */
  lang: string;
  forms: SavedFormSummary[];
  status: string;
  /** What runs now; the buttons wait while it does. */
  busy: string;
  onRedownload: (form: SavedFormSummary) => void;
  onSign: (form: SavedFormSummary) => void;
}) {
  return (
    <Section heading={`${SECTION_NUMBER.past} · ${p.t('past.heading')}`} id="past-forms">
      <p style={{ ...note, margin: 0 }}>
        <Rich text={p.t('past.note')} />
      </p>
      <BusyLine id="past-busy" text={p.busy} />
      {p.status !== '' && (
        <p id="past-status" dir="auto" style={statusGreen}>
          {p.status}
        </p>
      )}
      {p.forms.length === 0 ? (
        <p style={{ opacity: 0.6, marginTop: 14 }}>
          <Rich text={p.t('past.none')} values={{ tab: p.t('tab.forms') }} />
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
                    {p.t('past.signed')}
                  </span>
                )}
              </div>
              <div style={{ fontFamily: mono, fontSize: 12, color: colors.grey, margin: '4px 0 10px' }}>
                {summaryLine(p.t, form, localDateTime(p.lang))}
              </div>
              <div style={row}>
                <button type="button" className="redownload" style={{ ...button, ...whileDisabled(p.busy !== '') }} disabled={p.busy !== ''} onClick={() => p.onRedownload(form)}>
                  {p.t('forms.redownload')}
                </button>
                {!form.signed && (
                  <button type="button" className="sign" style={{ ...button, ...whileDisabled(p.busy !== '') }} disabled={p.busy !== ''} onClick={() => p.onSign(form)}>
                    {p.t('past.sign')}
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
