// "‹ Prev  Page n / m  Next ›" under or over a page; nothing for a one-page document.
import type { CSSProperties } from 'react';

export interface PagerProps {
  page: number;
  pageCount: number;
  onTurn: (step: -1 | 1) => void;
  style?: CSSProperties | undefined;
  buttonStyle?: CSSProperties | undefined;
}

export function Pager({ page, pageCount, onTurn, style, buttonStyle }: PagerProps) {
  if (pageCount <= 1) return null;
  return (
    <span style={style}>
      <button type="button" style={buttonStyle} disabled={page === 0} onClick={() => onTurn(-1)}>
        ‹ Prev
      </button>
      <span>
        Page {page + 1} / {pageCount}
      </span>
      <button type="button" style={buttonStyle} disabled={page >= pageCount - 1} onClick={() => onTurn(1)}>
        Next ›
      </button>
    </span>
  );
}
