// The main view's frame: title row, language row, error line, saved-file banner and the tab bar.
import { type ReactNode, useEffect, useRef } from 'react';
import { LANGUAGES } from '../../engine/languages';
import { lastSegment } from '../files';
import type { UiStringFn } from '../i18n';
import { UiLanguageSelect } from '../parts';
import { button, colors, KEEP_CLEAR, mono, row, select } from '../style';
import { type Tab, TABS } from './state';

export function TitleRow({ t, onLock }: { t: UiStringFn; onLock: () => void }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12 }}>
      <h1 style={{ fontSize: 26, margin: 0, color: colors.text, letterSpacing: '-0.01em' }}>Veltrane</h1>
      <button id="lock-now" type="button" onClick={onLock} style={{ ...button, fontSize: 13, padding: '5px 12px' }}>
        🔒 {t('lock.button')}
      </button>
    </div>
  );
}

const FILL_LANGUAGES = Object.entries(LANGUAGES);

export function LanguageRow(props: {
  t: UiStringFn;
  uiLang: string;
  onUiLang: (code: string) => void;
  fillLang: string;
  onFillLang: (code: string) => void;
}) {
  const { t } = props;
  const hint = { fontSize: 12, color: colors.faint, flex: '1 1 220px' } as const;
  return (
    <div style={{ display: 'grid', gap: 8, margin: '14px 0 4px', fontSize: 14 }}>
      <div style={row}>
        <label htmlFor="uilang" style={{ fontWeight: 600 }}>
          {t('lang.ui')}:
        </label>
        <UiLanguageSelect id="uilang" value={props.uiLang} onChange={props.onUiLang} />
        <span style={hint}>{t('lang.hint')}</span>
      </div>
      <div style={row}>
        <label htmlFor="baselang" style={{ fontWeight: 600 }}>
          {t('lang.fill')}:
        </label>
        <select id="baselang" value={props.fillLang} onChange={(e) => props.onFillLang(e.target.value)} style={select}>
          {FILL_LANGUAGES.map(([code, lang]) => (
            <option key={code} value={code}>
              {lang.name}
            </option>
          ))}
        </select>
        <span style={hint}>{t('lang.fillHint')}</span>
      </div>
    </div>
  );
}

export function ErrorLine({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  if (text === '') return null;
  return (
    <p
      id="error-line"
      role="alert"
      dir="auto"
      onClick={onDismiss}
      style={{
        color: colors.red,
        cursor: 'pointer',
        margin: '8px 0 0',
        padding: '8px 12px',
        background: colors.paleRed,
        border: `1px solid ${colors.paleRedBorder}`,
        borderRadius: 8,
        fontSize: 14,
        overflowWrap: 'anywhere',
      }}
    >
      {text} (click to dismiss)
    </p>
  );
}

const onDesktop = (path: string): boolean => /[\\/]Desktop[\\/][^\\/]*$/.test(path);

export function SavedFileBanner({ path, onDismiss }: { path: string; onDismiss: () => void }) {
  if (path === '') return null;
  return (
    <p
      id="saved-file"
      title="Click to dismiss"
      onClick={onDismiss}
      style={{
        margin: '12px 0 0',
        padding: '8px 12px',
        background: colors.accentLight,
        borderRadius: 8,
        cursor: 'pointer',
        fontSize: 14,
      }}
    >
      {/* The folder the backend wrote to: the Desktop, or the next one it tried when there is none. */}
      {onDesktop(path) ? (
        <>
          📄 Saved to your Desktop as <code style={{ fontFamily: mono }}>{lastSegment(path)}</code>
        </>
      ) : (
        <>
          📄 Saved as <code style={{ fontFamily: mono }}>{path}</code>
        </>
      )}
    </p>
  );
}

const TAB_KEYS = { setup: 'tab.profile', forms: 'tab.forms', history: 'tab.past', docs: 'tab.docs' } as const;

/** The error line and the tab bar stay at the top of the view while it scrolls, so an error is seen wherever
 * the button that caused it sits. */
export function StickyTop({ children }: { children: ReactNode }) {
  const bar = useRef<HTMLDivElement>(null);
  // A section the page scrolls to starts below the bar, however tall an error line makes it.
  useEffect(() => {
    const element = bar.current;
    if (element === null) return;
    const root = document.documentElement;
    const keepClear = () => {
      root.style.setProperty(KEEP_CLEAR, `${element.offsetHeight + KEEP_CLEAR_GAP}px`);
    };
    keepClear();
    const observer = new ResizeObserver(keepClear);
    observer.observe(element);
    return () => {
      observer.disconnect();
      root.style.removeProperty(KEEP_CLEAR);
    };
  }, []);
  return (
    <div ref={bar} style={{ position: 'sticky', top: 0, zIndex: 10, background: '#fff', paddingTop: 8 }}>
      {children}
    </div>
  );
}

// Room between the bar and what is scrolled to, so a section's heading is not flush against the bar.
const KEEP_CLEAR_GAP = 8;

export function TabBar(props: {
  t: UiStringFn;
  current: Tab;
  enabled: (tab: Tab) => boolean;
  onTab: (tab: Tab) => void;
}) {
  return (
    <nav
      role="tablist"
      style={{
        background: '#fff',
        borderBottom: `2px solid ${colors.border}`,
        display: 'flex',
        flexWrap: 'wrap',
        gap: 4,
        marginTop: 8,
      }}
    >
      {TABS.map((tab, i) => {
        const enabled = props.enabled(tab);
        const current = tab === props.current;
        return (
          <button
            key={tab}
            id={`tab-${tab}`}
            type="button"
            role="tab"
            aria-selected={current}
            disabled={!enabled}
            onClick={() => enabled && props.onTab(tab)}
            style={{
              font: 'inherit',
              fontSize: 15,
              background: 'none',
              border: 'none',
              borderBottom: `3px solid ${current ? colors.accent : 'transparent'}`,
              marginBottom: -2,
              padding: '10px 14px',
              fontWeight: current ? 700 : 500,
              color: current ? colors.accentDark : colors.grey,
              cursor: enabled ? 'pointer' : 'not-allowed',
              opacity: enabled ? 1 : 0.4,
            }}
          >
            {i + 1} · {props.t(TAB_KEYS[tab])}
          </button>
        );
      })}
    </nav>
  );
}
