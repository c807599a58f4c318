// Small pieces every screen uses.
import type { CSSProperties, ReactNode } from 'react';
import { UI_LANGUAGES } from './i18n';
import { colors, section, sectionHeading, select } from './style';

export function Section({ heading, children, id }: { heading: ReactNode; children: ReactNode; id?: string }) {
  return (
    <section style={section} id={id}>
      <h2 style={sectionHeading}>{heading}</h2>
      {children}
    </section>
  );
}

export function UiLanguageSelect({
  id,
  value,
  onChange,
  style,
}: {
  id: string;
  value: string;
  onChange: (code: string) => void;
  style?: CSSProperties;
}) {
  return (
    <select id={id} value={value} onChange={(e) => onChange(e.target.value)} style={{ ...select, ...style }}>
      {UI_LANGUAGES.map(([code, name]) => (
        <option key={code} value={code} lang={code}>
          {name}
        </option>
      ))}
    </select>
  );
}

/** What runs now, shown while it runs, so a slow step never looks like nothing happened. */
export function BusyLine({ id, text }: { id: string; text: string }) {
  if (text === '') return null;
  return (
    <p
      id={id}
      role="status"
      aria-live="polite"
      dir="auto"
      style={{ margin: '10px 0 0', fontSize: 14, color: colors.accentDark }}
    >
      <span aria-hidden="true">⏳ </span>
      {text}
    </p>
  );
}

/** A button's look while it cannot be pressed, so it never looks pressable while its operation runs. */
export const whileDisabled = (disabled: boolean): CSSProperties =>
  disabled ? { opacity: 0.5, cursor: 'default' } : {};
