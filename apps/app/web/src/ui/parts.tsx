// Small pieces every screen uses.
import type { ChangeEvent, CSSProperties, ReactNode, Ref } from 'react';
import { UI_LANGUAGES } from './i18n';
import { button, colors, section, sectionHeading, select } from './style';

/** Sections are numbered within the tab that shows them, so the numbers count what the person sees. */
export const SECTION_NUMBER = { profiles: 1, vault: 2, backup: 3, forms: 1, companion: 2, past: 1, guide: 1 } as const;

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
    <p id={id} role="status" aria-live="polite" dir="auto" style={{ margin: '10px 0 0', fontSize: 14, color: colors.accentDark }}>
      <span aria-hidden="true">⏳ </span>
      {text}
    </p>
  );
}

/** A file chooser that reads in the interface language: the page's own button, with the browser's chooser laid
 * over it unseen, since the browser names its button in the system's language. */
export function FileButton(p: {
  id: string;
  label: string;
  accept: string;
  disabled?: boolean;
  inputRef?: Ref<HTMLInputElement>;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
}) {
  const disabled = p.disabled ?? false;
  return (
    <label style={{ ...button, position: 'relative', display: 'inline-block', fontSize: 13, ...whileDisabled(disabled) }}>
      {p.label}
      <input
        id={p.id}
        ref={p.inputRef}
        type="file"
        accept={p.accept}
        disabled={disabled}
        onChange={p.onChange}
        style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', opacity: 0, cursor: disabled ? 'default' : 'pointer' }}
      />
    </label>
  );
}

/** A field for a key or an id, written left to right; while empty it follows the page, so that a placeholder in a
 * right-to-left language reads in its own order. */
export const latinFieldDir = (value: string): 'ltr' | undefined => (value === '' ? undefined : 'ltr');

/** A button's look while it cannot be pressed, so it never looks pressable while its operation runs. */
export const whileDisabled = (disabled: boolean): CSSProperties =>
  disabled ? { opacity: 0.5, cursor: 'default' } : {};
