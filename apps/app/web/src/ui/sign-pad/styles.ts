// The sign pad's look, shared by its toolbar, its page and its placements.
import type { CSSProperties } from 'react';
import { colors } from '../style';

export const styles = {
  overlay: {
    position: 'fixed',
    inset: 0,
    zIndex: 50,
    display: 'flex',
    flexDirection: 'column',
    background: '#f4f6f8',
  },
  toolbar: {
    display: 'flex',
    flexWrap: 'wrap',
    alignItems: 'center',
    gap: 5,
    padding: '8px 8px',
    background: '#fff',
    borderBottom: '1px solid #d8dee4',
  },
  stamps: { display: 'inline-flex', flexWrap: 'wrap', alignItems: 'center', gap: 6 },
  button: {
    font: 'inherit',
    fontSize: 13,
    padding: '4px 7px',
    borderRadius: 8,
    border: '2px solid #d8dee4',
    background: '#fff',
    color: '#101a20',
    cursor: 'pointer',
    whiteSpace: 'nowrap',
  },
  nowrap: { whiteSpace: 'nowrap', display: 'inline-flex', alignItems: 'center', gap: 4 },
  hint: { padding: '6px 14px', background: '#e6f4f1', color: '#134e4a' },
  status: { padding: '6px 14px', color: '#1f2937' },
  scroller: { flex: 1, overflow: 'auto', padding: 16 },
  handle: {
    position: 'absolute',
    right: -7,
    bottom: -7,
    width: 14,
    height: 14,
    background: colors.accent,
    cursor: 'nwse-resize',
  },
  pager: { display: 'flex', justifyContent: 'center', alignItems: 'center', gap: 12, padding: 10, background: '#fff' },
} satisfies Record<string, CSSProperties>;

/** A tool's button, marked when the tool is in hand. */
export const toolButton = (on: boolean): CSSProperties =>
  on ? { ...styles.button, border: `2px solid ${colors.accent}`, background: '#e6f4f1' } : styles.button;
