import type { UiStringFn } from '../i18n';
import { SECTION_NUMBER, Section } from '../parts';
import { Rich } from '../rich';
import { button, colors, note, sectionHeading } from '../style';

export const GUIDE_LOADING = 'Loading the guide video (downloaded once, then cached on your device)…';
export const GUIDE_OFFLINE =
  'The guide video isn’t on this device yet. Connect to the internet and reopen this tab — it downloads once (verified), then plays offline. The written guide below always works.';

const item = { marginBottom: 10, lineHeight: 1.55 } as const;

export function GuideSection(p: { t: UiStringFn; videoUrl: string | null; status: string; onLoad: () => void }) {
  const { t } = p;
  // each item opens with the tab's label as the tab bar shows it
  const items = [
    ['tab.profile', 'guide.profileItem'],
    ['tab.forms', 'guide.formsItem'],
    ['tab.past', 'guide.pastItem'],
  ] as const;
  return (
    <Section heading={`${SECTION_NUMBER.guide} · ${t('guide.heading')}`} id="guide">
      <p style={{ ...note, margin: '0 0 12px' }}>
        <Rich text={t('guide.intro')} />
      </p>
      {p.videoUrl !== null ? (
        <video id="guide-video" src={p.videoUrl} controls preload="metadata" style={{ width: '100%', borderRadius: 10, background: '#000' }}>
          {t('guide.cantPlay')}
        </video>
      ) : (
        <div
          id="guide-placeholder"
          style={{ border: `2px dashed ${colors.border}`, borderRadius: 10, padding: 20, textAlign: 'center', color: colors.grey }}
        >
          <p id="guide-status" dir="auto" style={{ margin: '0 0 12px' }}>
            {p.status === '' ? t('guide.preparing') : p.status}
          </p>
          <button id="guide-load" type="button" style={button} onClick={p.onLoad}>
            {t('guide.load')}
          </button>
        </div>
      )}

      <h3 style={{ ...sectionHeading, marginTop: 22 }}>{t('guide.howHeading')}</h3>
      <ul style={{ paddingInlineStart: 20, margin: 0, fontSize: 14 }}>
        {items.map(([tab, text], i) => (
          <li key={tab} style={item}>
            <strong>
              {i + 1} · {t(tab)}
            </strong>{' '}
            <Rich text={t(text)} />
          </li>
        ))}
      </ul>

      <h3 style={{ ...sectionHeading, marginTop: 18 }}>{t('guide.privacyHeading')}</h3>
      <p style={{ fontSize: 14, lineHeight: 1.55, margin: 0 }}>
        <Rich text={t('guide.privacy')} />
      </p>
    </Section>
  );
}
