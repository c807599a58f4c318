// Several blanks on one line: "Name: ________  Date of birth: ________". Each label before a colon and a run of
// underscores (or a tab) is a place of its own; its value goes right after that blank, in the label's look.
import { child, childrenOf, tagOf, textValue, type XmlNode } from './xml';

export interface InlineBlank {
  label: string;
  /** Writes the value after the blank, as a run of its own in the given look. */
  write(value: string, run: (text: string) => XmlNode): void;
}

// A label of 1 to 40 characters, a colon, spaces, then underscores or a tab; the label starts the line or
// follows an earlier blank.
const SEGMENT = /(?:^|(?<=[_\t]))[ \u00a0]*([^\t_:：]{1,40}?)[ \u00a0]*[:：][ \u00a0]*(_{3,}|\t)/gu;

interface Piece {
  /** The run's index among the paragraph's children. */
  run: XmlNode;
  /** The `w:t` it came from, or undefined for a tab. */
  t: XmlNode | undefined;
  start: number;
  end: number;
}

/** The paragraph's text and where each part of it sits; null when it holds more than plain runs. */
function scan(paragraph: XmlNode): { text: string; pieces: Piece[] } | null {
  const pieces: Piece[] = [];
  let text = '';
  for (const node of childrenOf(paragraph)) {
    const tag = tagOf(node);
    if (
      tag === undefined ||
      tag === 'w:pPr' ||
      tag === 'w:proofErr' ||
      tag === 'w:bookmarkStart' ||
      tag === 'w:bookmarkEnd'
    )
      continue;
    if (tag !== 'w:r') return null;
    for (const part of childrenOf(node)) {
      const kind = tagOf(part);
      if (kind === 'w:t') {
        const value = childrenOf(part)
          .map((t) => textValue(t) ?? '')
          .join('');
        pieces.push({ run: node, t: part, start: text.length, end: text.length + value.length });
        text += value;
      } else if (kind === 'w:tab') {
        pieces.push({ run: node, t: undefined, start: text.length, end: text.length + 1 });
        text += '\t';
      } else if (kind === 'w:fldChar' || kind === 'w:instrText' || kind === 'w:br' || kind === 'w:cr') {
        return null;
      }
    }
  }
  return { text, pieces };
}

/**
 * The inline blanks of a paragraph made of plain runs (text and tabs); none when it holds anything else that
 * shows text (fields, controls, hyperlinks, line breaks) or fewer than two blanks.
 */
export function inlineBlanks(paragraph: XmlNode): InlineBlank[] {
  const scanned = scan(paragraph);
  if (!scanned) return [];
  const found = [...scanned.text.matchAll(SEGMENT)].filter((m) => /\p{L}/u.test(m[1]!));
  if (found.length < 2) return [];
  // Where values went in already, in the text as it was read: later blanks move on by their length.
  const written: Array<{ at: number; length: number }> = [];
  return found.map((m) => {
    const blankEnd = m.index! + m[0].length;
    return {
      label: m[1]!.trim(),
      write(value, run) {
        const now = scan(paragraph);
        if (!now) return;
        const at = blankEnd + written.filter((w) => w.at < blankEnd).reduce((sum, w) => sum + w.length, 0);
        // A label right after the blank keeps a space from the value.
        const text = /^\S/.test(now.text.slice(at)) ? ` ${value} ` : ` ${value}`;
        insertAt(paragraph, now.pieces, at, run(text));
        written.push({ at: blankEnd, length: text.length });
      },
    };
  });
}

/** Puts `inserted` into the paragraph at text position `at`, splitting the run there when it must. */
function insertAt(paragraph: XmlNode, pieces: readonly Piece[], at: number, inserted: XmlNode): void {
  const kids = childrenOf(paragraph);
  const piece = pieces.find((p) => p.start < at && at <= p.end);
  if (!piece) return;
  const runIndex = kids.indexOf(piece.run);
  const runKids = childrenOf(piece.run);
  const lastOfRun = pieces.filter((p) => p.run === piece.run).at(-1)!;
  if (piece === lastOfRun && at === piece.end) {
    kids.splice(runIndex + 1, 0, inserted);
    return;
  }
  // Split the run after the blank: the first part keeps what comes before, a copy of it what comes after.
  const cut = runKids.indexOf(piece.t ?? runKids.find((k) => tagOf(k) === 'w:tab')!);
  const before = runKids.slice(0, cut + 1);
  const after = [child(piece.run, 'w:rPr'), ...runKids.slice(cut + 1)].filter((k): k is XmlNode => k !== undefined);
  if (piece.t && at < piece.end) {
    const full = childrenOf(piece.t)
      .map((t) => textValue(t) ?? '')
      .join('');
    const offset = at - piece.start;
    before[cut] = { 'w:t': [{ '#text': full.slice(0, offset) }], ':@': { '@_xml:space': 'preserve' } };
    after.splice(after[0] && tagOf(after[0]) === 'w:rPr' ? 1 : 0, 0, {
      'w:t': [{ '#text': full.slice(offset) }],
      ':@': { '@_xml:space': 'preserve' },
    });
  }
  const first = { ...piece.run, 'w:r': before };
  const second = { ...structuredClone(piece.run), 'w:r': after };
  kids.splice(runIndex, 1, first, inserted, second);
}
