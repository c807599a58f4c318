// A table's text with marked words: <b>, <i> and <code> become those elements, and {name} takes a value (text or an
// element) that is put in as it is, never read as marks. Each language places the marked words where its order
// needs them.
import { Fragment, type ReactNode } from 'react';
import { mono } from './style';

export type Mark = 'b' | 'i' | 'code';

export interface RichPart {
  mark: Mark | null;
  text: string;
}

const MARKED = /<(b|i|code)>([\s\S]*?)<\/\1>/g;

/** The text cut into plain and marked runs, in order; an unclosed mark stays as plain text. */
export function richParts(text: string): RichPart[] {
  const parts: RichPart[] = [];
  let at = 0;
  for (const match of text.matchAll(MARKED)) {
    if (match.index > at) parts.push({ mark: null, text: text.slice(at, match.index) });
    parts.push({ mark: match[1] as Mark, text: match[2] ?? '' });
    at = match.index + match[0].length;
  }
  if (at < text.length) parts.push({ mark: null, text: text.slice(at) });
  return parts;
}

/** The text with every mark taken out, as a person reads it. */
export const plainText = (text: string): string =>
  richParts(text)
    .map((part) => part.text)
    .join('');

function withValues(text: string, values: Readonly<Record<string, ReactNode>>): ReactNode[] {
  // the split keeps each name at the odd places
  return text.split(/\{(\w+)\}/).map((piece, i) => {
    if (i % 2 === 0) return piece;
    return Object.hasOwn(values, piece) ? <Fragment key={i}>{values[piece]}</Fragment> : `{${piece}}`;
  });
}

export function Rich({ text, values = {} }: { text: string; values?: Readonly<Record<string, ReactNode>> }) {
  return (
    <>
      {richParts(text).map((part, i) => {
        const inner = withValues(part.text, values);
        if (part.mark === 'b') return <strong key={i}>{inner}</strong>;
        if (part.mark === 'i') return <em key={i}>{inner}</em>;
        if (part.mark === 'code')
          return (
            <code key={i} style={{ fontFamily: mono }}>
              {inner}
            </code>
          );
        return <Fragment key={i}>{inner}</Fragment>;
      })}
    </>
  );
}
