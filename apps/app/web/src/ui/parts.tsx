// Small pieces every screen uses.
import type { CSSProperties, ReactNode } from 'react';
import { UI_LANGUAGES } from './i18n';
import { section, sectionHeading, select } from './style';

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
