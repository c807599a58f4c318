// A page's content with only what reading its text depends on. Pages that draw their printed words as outlines
// carry tens of thousands of path, clip and colour operators around a few lines of real text, and reading the
// text walks through every one of them. Kept here: the text operators, the graphics state that places text
// (save, restore, cm, gs), XObjects, and marked content where it ends a run of text (the reader ends the run
// being gathered at each marked-content operator). A saved state whose inside holds nothing of that shrinks
// to nothing, or to one empty marked-content pair when marked content inside it ends a run. Content with
// anything not read exactly here (inline images, unknown operators, operators with another number of operands
// than they take) gives undefined, and the page is read as it is.

/** What one operator means for reading text. */
const enum Role {
  /** Places or shows text: kept, and its saved state with it. */
  Text,
  /** cm: kept wherever its saved state is kept. */
  Place,
  /** gs: as Place when its parameters set no font, else as Text. */
  State,
  /** Marked content: ends the run of text being gathered, if any. */
  Mark,
  Save,
  Restore,
  /** Paths, clipping, colour, line style: nothing for the text. */
  Drop,
}

interface Operator {
  role: Role;
  /** Operands it takes; -1: any number. */
  operands: number;
}

const OPERATOR_LIST: ReadonlyArray<readonly [Role, number, readonly string[]]> = [
  [Role.Text, 0, ['BT', 'ET', 'T*']],
  [Role.Text, 1, ['Tc', 'Tw', 'Tz', 'TL', 'Tr', 'Ts', 'Tj', 'TJ', "'", 'Do']],
  [Role.Text, 2, ['Tf', 'Td', 'TD']],
  [Role.Text, 3, ['"']],
  [Role.Text, 6, ['Tm']],
  [Role.Place, 6, ['cm']],
  [Role.State, 1, ['gs']],
  [Role.Mark, 0, ['EMC']],
  [Role.Mark, 1, ['BMC']],
  [Role.Mark, 2, ['BDC']],
  [Role.Save, 0, ['q']],
  [Role.Restore, 0, ['Q']],
  [Role.Drop, 0, ['h', 'S', 's', 'f', 'F', 'f*', 'B', 'B*', 'b', 'b*', 'n', 'W', 'W*', 'BX', 'EX']],
  [Role.Drop, 1, ['w', 'J', 'j', 'M', 'ri', 'i', 'CS', 'cs', 'G', 'g', 'sh', 'MP']],
  [Role.Drop, 2, ['m', 'l', 'd', 'DP', 'd0']],
  [Role.Drop, 3, ['RG', 'rg']],
  [Role.Drop, 4, ['v', 'y', 're', 'K', 'k']],
  [Role.Drop, 6, ['c', 'd1']],
  [Role.Drop, -1, ['SC', 'SCN', 'sc', 'scn']],
];

const encoder = new TextEncoder();

/** An operator's name of up to three bytes as one number, for lookup without making a string. */
function key(src: Uint8Array, start: number, end: number): number {
  const length = end - start;
  if (length > 3) return -1;
  let k = length;
  for (let p = start; p < end; p++) k = k * 256 + src[p]!;
  return k;
}

const OPERATORS: ReadonlyMap<number, Operator> = new Map(
  OPERATOR_LIST.flatMap(([role, operands, names]) =>
    names.map((name) => {
      const bytes = encoder.encode(name);
      return [key(bytes, 0, bytes.length), { role, operands }] as const;
    }),
  ),
);

// More operands than this make the content unreadable to the text reader.
const MAX_OPERANDS = 33;

// Byte classes: 1 white space, 2 delimiter.
const CLASS = new Uint8Array(256);
for (const b of [0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20]) CLASS[b] = 1;
for (const b of '%()/<>[]{}') CLASS[b.charCodeAt(0)] = 2;

const PERCENT = 0x25;
const PAREN_OPEN = 0x28;
const PAREN_CLOSE = 0x29;
const SLASH = 0x2f;
const LESS = 0x3c;
const GREATER = 0x3e;
const BRACKET_OPEN = 0x5b;
const BRACKET_CLOSE = 0x5d;
const BACKSLASH = 0x5c;
const LF = 0x0a;
const CR = 0x0d;

// Longer names are not looked up.
const MAX_NAME = 127;

/** Raised inside the scan for anything it does not read exactly; never leaves this module. */
class Unreadable extends Error {}

/** A span of the source or literal bytes, and what it does to the run of text being gathered. */
interface Piece {
  from: number;
  to: number;
  bytes?: Uint8Array;
  /** Ends the run of text being gathered. */
  ends: boolean;
  /** May add to it. */
  adds: boolean;
}

/** One saved state being read: the pieces kept inside it. */
interface Frame {
  /** Where its `q` stands. */
  start: number;
  pieces: Piece[];
  /** Holds something that text depends on. */
  text: boolean;
  /** Holds marked content. */
  ends: boolean;
}

const END_OF_RUN = encoder.encode('/Artifact BMC EMC');
const RESTORE = encoder.encode('Q');
const NEWLINE = 0x0a;

/**
 * The content with only what reading its text depends on, or undefined when it has anything not read exactly
 * here. `gsSetsFont` says whether the named graphics state parameters set a font (or cannot be found).
 */
export function textOperatorsOnly(content: Uint8Array, gsSetsFont: (name: string) => boolean): Uint8Array | undefined {
  try {
    return join(content, scan(content, gsSetsFont));
  } catch (err) {
    if (err instanceof Unreadable) return undefined;
    throw err;
  }
}

function regularEnd(src: Uint8Array, from: number): number {
  let p = from;
  while (p < src.length && CLASS[src[p]!] === 0) p++;
  return p;
}

/** Whether src[start, end) is a plain number: an optional sign, digits with at most one point among them. */
function isNumber(src: Uint8Array, start: number, end: number): boolean {
  let p = start;
  const first = src[p]!;
  if (first === 0x2b || first === 0x2d) p++;
  let digits = 0;
  let points = 0;
  for (; p < end; p++) {
    const b = src[p]!;
    if (b >= 0x30 && b <= 0x39) digits++;
    else if (b === 0x2e && points === 0) points++;
    else return false;
  }
  return digits > 0;
}

function matches(src: Uint8Array, start: number, end: number, word: Uint8Array): boolean {
  if (end - start !== word.length) return false;
  for (let i = 0; i < word.length; i++) if (src[start + i] !== word[i]) return false;
  return true;
}

const TRUE = encoder.encode('true');
const FALSE = encoder.encode('false');
const NULL = encoder.encode('null');

const isBoolean = (src: Uint8Array, start: number, end: number) =>
  matches(src, start, end, TRUE) || matches(src, start, end, FALSE);
// Inside arrays and dictionaries null is an element like any other; as an operand the reader drops it.
const isKeyword = (src: Uint8Array, start: number, end: number) =>
  isBoolean(src, start, end) || matches(src, start, end, NULL);

/** Past white space and comments. */
function skipWhite(src: Uint8Array, from: number): number {
  let p = from;
  for (;;) {
    while (p < src.length && CLASS[src[p]!] === 1) p++;
    if (p >= src.length || src[p] !== PERCENT) return p;
    while (p < src.length && src[p] !== LF && src[p] !== CR) p++;
  }
}

/** Past one operand: a number, name, string, array, dictionary or keyword. */
function skipObject(src: Uint8Array, from: number): number {
  const b = src[from];
  let p = from;
  if (b === PAREN_OPEN) {
    let depth = 1;
    p++;
    while (p < src.length) {
      const c = src[p]!;
      if (c === BACKSLASH) p += 2;
      else {
        p++;
        if (c === PAREN_OPEN) depth++;
        else if (c === PAREN_CLOSE && --depth === 0) return p;
      }
    }
    throw new Unreadable();
  }
  if (b === SLASH) return regularEnd(src, p + 1);
  if (b === LESS && src[p + 1] === LESS) {
    p += 2;
    for (;;) {
      p = skipWhite(src, p);
      if (p >= src.length) throw new Unreadable();
      if (src[p] === GREATER && src[p + 1] === GREATER) return p + 2;
      p = skipObject(src, p);
    }
  }
  if (b === LESS) {
    const close = src.indexOf(GREATER, p + 1);
    if (close < 0) throw new Unreadable();
    return close + 1;
  }
  if (b === BRACKET_OPEN) {
    p++;
    for (;;) {
      p = skipWhite(src, p);
      if (p >= src.length) throw new Unreadable();
      if (src[p] === BRACKET_CLOSE) return p + 1;
      p = skipObject(src, p);
    }
  }
  const end = regularEnd(src, p);
  if (end === p || !(isNumber(src, p, end) || isKeyword(src, p, end))) throw new Unreadable();
  return end;
}

function scan(src: Uint8Array, gsSetsFont: (name: string) => boolean): Piece[] {
  const top: Frame = { start: 0, pieces: [], text: true, ends: false };
  const frames: Frame[] = [top];
  let frame = top;
  let pos = 0;
  let opStart = -1;
  let operands = 0;
  let lastName = '';
  const n = src.length;
  for (;;) {
    pos = skipWhite(src, pos);
    if (pos >= n) break;
    const b = src[pos]!;
    if (opStart < 0) opStart = pos;
    if (CLASS[b] === 2) {
      if (b !== PAREN_OPEN && b !== SLASH && b !== LESS && b !== BRACKET_OPEN) throw new Unreadable();
      const end = skipObject(src, pos);
      if (b === SLASH) {
        if (end - pos > MAX_NAME) throw new Unreadable();
        lastName = String.fromCharCode(...src.subarray(pos + 1, end));
      }
      pos = end;
      if (++operands > MAX_OPERANDS) throw new Unreadable();
      continue;
    }
    // A number or an operator: one pass finds its end and whether it reads as a number.
    let end = b === 0x2b || b === 0x2d ? pos + 1 : pos;
    let digits = 0;
    let points = 0;
    let numeric = true;
    for (; end < n; end++) {
      const c = src[end]!;
      if (CLASS[c] !== 0) break;
      if (c >= 0x30 && c <= 0x39) digits++;
      else if (c === 0x2e && points === 0) points++;
      else numeric = false;
    }
    if ((numeric && digits > 0) || isBoolean(src, pos, end)) {
      pos = end;
      if (++operands > MAX_OPERANDS) throw new Unreadable();
      continue;
    }
    const op = OPERATORS.get(key(src, pos, end));
    if (op === undefined || (op.operands >= 0 && op.operands !== operands)) throw new Unreadable();
    pos = end;
    switch (op.role) {
      case Role.Text:
        frame.pieces.push({ from: opStart, to: end, ends: false, adds: true });
        frame.text = true;
        break;
      case Role.State: {
        const font = gsSetsFont(lastName);
        frame.pieces.push({ from: opStart, to: end, ends: false, adds: font });
        if (font) frame.text = true;
        break;
      }
      case Role.Place:
        frame.pieces.push({ from: opStart, to: end, ends: false, adds: false });
        break;
      case Role.Mark:
        frame.pieces.push({ from: opStart, to: end, ends: true, adds: false });
        frame.ends = true;
        break;
      case Role.Save:
        frame = { start: opStart, pieces: [], text: false, ends: false };
        frames.push(frame);
        break;
      case Role.Restore:
        if (frame === top) top.pieces.push({ from: opStart, to: end, ends: false, adds: false });
        else {
          frames.pop();
          const parent = frames[frames.length - 1]!;
          close(frame, parent, true);
          frame = parent;
        }
        break;
      case Role.Drop:
        break;
    }
    opStart = -1;
    operands = 0;
    lastName = '';
  }
  // States saved and never restored stay as they are.
  while (frames.length > 1) {
    const inner = frames.pop()!;
    inner.text = true;
    close(inner, frames[frames.length - 1]!, false);
  }
  return top.pieces;
}

/** A saved state as its parent keeps it: whole when text depends on it, else at most an end of the run. */
function close(frame: Frame, parent: Frame, restored: boolean) {
  if (frame.text) {
    parent.pieces.push({ from: frame.start, to: frame.start + 1, ends: false, adds: false });
    for (const p of frame.pieces) parent.pieces.push(p);
    // A restore may change the font, which ends the run.
    if (restored) parent.pieces.push({ from: 0, to: 0, bytes: RESTORE, ends: false, adds: true });
    parent.text = true;
  } else if (frame.ends) {
    parent.pieces.push({ from: 0, to: 0, bytes: END_OF_RUN, ends: true, adds: false });
    parent.ends = true;
  }
}

/**
 * The pieces one to a line. An end of the run right after another (nothing shown between them) does nothing,
 * and is left out.
 */
function join(src: Uint8Array, pieces: readonly Piece[]): Uint8Array {
  const kept: Piece[] = [];
  let running = false;
  for (const p of pieces) {
    if (p.ends && !running) continue;
    kept.push(p);
    if (p.ends) running = false;
    if (p.adds) running = true;
  }
  let size = 0;
  for (const p of kept) size += (p.bytes?.length ?? p.to - p.from) + 1;
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of kept) {
    const part = p.bytes ?? src.subarray(p.from, p.to);
    out.set(part, at);
    at += part.length;
    out[at++] = NEWLINE;
  }
  return out;
}
