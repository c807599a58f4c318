// The look: one palette and the few shapes every screen shares.
import type { CSSProperties } from 'react';

export const colors = {
  text: '#101a20',
  grey: '#55666f',
  faint: '#8a8f92',
  // dark enough for white text on it and for text on white
  accent: '#0f766e',
  accentDark: '#0a6a60',
  accentLight: '#e2f2f0',
  red: '#9a2c2c',
  border: '#d9e2e6',
  stripe: '#f4f8fa',
  green: '#1d7a45',
  paleRed: '#fbeeee',
  paleRedBorder: '#e8c4c4',
} as const;

export const mono = 'ui-monospace, monospace';
export const sans = 'system-ui, -apple-system, "Segoe UI", "Noto Sans", Roboto, sans-serif';

export const section: CSSProperties = {
  border: `1px solid ${colors.border}`,
  borderRadius: 12,
  padding: 16,
  marginTop: 16,
  background: '#fff',
};

export const sectionHeading: CSSProperties = {
  fontSize: 13,
  textTransform: 'uppercase',
  letterSpacing: '0.06em',
  opacity: 0.6,
  margin: '0 0 12px',
  fontWeight: 600,
};

export const button: CSSProperties = {
  font: 'inherit',
  fontSize: 14,
  padding: '7px 14px',
  borderRadius: 8,
  border: `1px solid ${colors.border}`,
  background: '#fff',
  color: colors.text,
  cursor: 'pointer',
};

export const primaryButton: CSSProperties = {
  ...button,
  background: colors.accent,
  borderColor: colors.accent,
  color: '#fff',
  fontWeight: 600,
};

export const input: CSSProperties = {
  font: 'inherit',
  fontSize: 14,
  padding: '7px 10px',
  borderRadius: 8,
  border: `1px solid ${colors.border}`,
  color: colors.text,
  background: '#fff',
  minWidth: 0,
};

// The toolkit's own select is taller than an input; these match them.
export const select: CSSProperties = { ...input, height: 34, padding: '0 8px' };

export const row: CSSProperties = { display: 'flex', flexWrap: 'wrap', gap: 8, alignItems: 'center' };

export const note: CSSProperties = { fontSize: 13, color: colors.grey, lineHeight: 1.5 };

export const statusGreen: CSSProperties = { color: colors.green, fontSize: 14, marginTop: 10 };

export const rule: CSSProperties = { border: 0, borderTop: `1px solid ${colors.border}`, margin: '14px 0' };

// Every line of text takes its direction from its own first letters, so the program's English lines keep their
// order (a full stop at their end) in a right-to-left window, and translated lines keep theirs.
/** The height the sticky tab bar takes at the top of the view; the shell keeps it up to date. */
export const KEEP_CLEAR = '--vtn-keep-clear';

export const textBlocksCss =
  '#root :is(p, li, h1, h2, h3, summary, td, th, label, button, div, span) { unicode-bidi: plaintext; }' +
  // a section the page scrolls to starts below the sticky tab bar
  ` #root :is(section, #review) { scroll-margin-top: var(${KEEP_CLEAR}, 0px); }`;
