// A quick reader for the plain XML that Office parts are made of: an XML declaration, elements, attributes, text
// and character references. It gives the same tree as the full parser in a fraction of the time, and gives up
// (null) on anything else — comments, CDATA, processing instructions, a DOCTYPE, names beyond ASCII, other
// entities, very deep nesting — and on every fault, so that such a part goes through the full validator and
// parser, whose verdict and wording stay the ones a person sees.
import type { XmlNode } from './xml';

// The full parser refuses deeper nesting; such a part goes there to be refused in its words.
const MAX_DEPTH = 100;

const GT = 62;
const TEXT = '#text';
const SLASH = 47;

const isSpace = (c: number) => c === 32 || c === 10 || c === 9 || c === 13;

const NAMED: Readonly<Record<string, string>> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
const DECIMAL = /^[0-9]{1,7}$/;
const HEX = /^x[0-9a-fA-F]{1,6}$/;

// The characters a reference may name here; the rest (controls, surrogates, U+FFFE/U+FFFF) are left to the
// full parser, which has rules of its own for them.
const plainCodePoint = (cp: number) =>
  cp === 9 ||
  cp === 10 ||
  cp === 13 ||
  (cp >= 0x20 && cp < 0x7f) ||
  (cp >= 0xa0 && cp < 0xd800) ||
  (cp >= 0xe000 && cp < 0xfffe) ||
  (cp >= 0x10000 && cp <= 0x10ffff);

/** The text with its references replaced, or null for a reference this reader does not take. */
function decode(text: string, amp: number): string | null {
  let out = '';
  let last = 0;
  while (amp >= 0) {
    const semi = text.indexOf(';', amp + 1);
    if (semi < 0 || semi - amp > 10) return null;
    const name = text.slice(amp + 1, semi);
    let ch = NAMED[name];
    if (ch === undefined) {
      if (name.charCodeAt(0) !== 35) return null;
      const digits = name.slice(1);
      const cp = DECIMAL.test(digits) ? Number(digits) : HEX.test(digits) ? parseInt(digits.slice(1), 16) : -1;
      if (!plainCodePoint(cp)) return null;
      ch = String.fromCodePoint(cp);
    }
    out += text.slice(last, amp) + ch;
    last = semi + 1;
    amp = text.indexOf('&', last);
  }
  return out + text.slice(last);
}

const isBlank = (text: string, from: number, to: number) => {
  for (let k = from; k < to; k++) if (!isSpace(text.charCodeAt(k))) return false;
  return true;
};

/**
 * Where each node of a tree read here came from, so that what the fill left as it was is written back as the
 * very text it was read from. A node holds its number under SPAN; its part's text and positions hang on the
 * tree under SOURCE. Numbers run on from part to part, so a node never passes for one of another part.
 */
export const SPAN = Symbol('span');
export const SOURCE = Symbol('source');

export interface Source {
  text: string;
  /** The number of the part's first node. */
  first: number;
  /**
   * Four positions per node: where it starts, where its content starts and ends (after its start tag, before its
   * end tag; both its end for text and for an element that closes itself), and where it ends.
   */
  spans: number[];
  /** Each node's name as read, "#text" for a text. */
  tags: string[];
}

let numbered = 0;

type Marked = Record<symbol, unknown>;

/** The node's number, or -1 for a node not read here. */
export const spanOf = (node: XmlNode): number => ((node as Marked)[SPAN] as number | undefined) ?? -1;
export const sourceOf = (tree: readonly XmlNode[]): Source | undefined =>
  (tree as unknown as Marked)[SOURCE] as Source | undefined;

// Names are ASCII, `[A-Za-z_:][-A-Za-z0-9_:.]*`: a subset of what the validator takes, so a part read here is
// never one it refuses. White space inside a tag is a space, tab or line feed.
const NAME_START = new Uint8Array(128);
const NAME_CHAR = new Uint8Array(128);
for (let c = 0; c < 128; c++) {
  const letter = (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95 || c === 58;
  NAME_START[c] = letter ? 1 : 0;
  NAME_CHAR[c] = letter || (c >= 48 && c <= 57) || c === 45 || c === 46 ? 1 : 0;
}
const isNameStart = (c: number) => c < 128 && NAME_START[c] === 1;
const isNameChar = (c: number) => c < 128 && NAME_CHAR[c] === 1;
const isTagSpace = (c: number) => c === 32 || c === 10 || c === 9;

// Names as property keys, one string per name: the objects of a tree share their shapes, and a key is neither
// cut from the text nor built again for every element. A name's slot comes from a hash of its characters, taken
// while they are read; a slot another name holds is simply taken over.
const SLOTS = 4096;
const TAGS: Array<string | undefined> = new Array<string | undefined>(SLOTS);
const ATTRIBUTE_NAMES: Array<string | undefined> = new Array<string | undefined>(SLOTS);
const ATTRIBUTE_KEYS: Array<string | undefined> = new Array<string | undefined>(SLOTS);

const slotOf = (hash: number, length: number) => (hash ^ (hash >>> 12) ^ length) & (SLOTS - 1);

// What startsWith answers, without the copy it makes of a text in another encoding.
function standsAt(text: string, name: string, at: number): boolean {
  const length = name.length;
  for (let k = 0; k < length; k++) if (text.charCodeAt(at + k) !== name.charCodeAt(k)) return false;
  return true;
}

function tagName(text: string, from: number, to: number, hash: number): string {
  const slot = slotOf(hash, to - from);
  const known = TAGS[slot];
  if (known !== undefined && known.length === to - from && standsAt(text, known, from)) return known;
  return (TAGS[slot] = text.slice(from, to));
}

function attributeKey(text: string, from: number, to: number, hash: number): string {
  const slot = slotOf(hash, to - from);
  const known = ATTRIBUTE_NAMES[slot];
  if (known !== undefined && known.length === to - from && standsAt(text, known, from)) return ATTRIBUTE_KEYS[slot]!;
  const name = text.slice(from, to);
  ATTRIBUTE_NAMES[slot] = name;
  return (ATTRIBUTE_KEYS[slot] = '@_' + name);
}

/**
 * Reads texts and attributes of the part, keeping where the next "&" stands, so that a text or an attribute value
 * is neither cut out nor searched again to learn whether it holds a reference.
 */
class Reader {
  /** The attributes of the tag read last, null for none. */
  attrs: Record<string, string> | null = null;
  private amp: number;
  private ampFrom = 0;

  constructor(
    readonly text: string,
    private readonly build: boolean,
  ) {
    this.amp = text.indexOf('&');
  }

  /** Whether a "&" stands in [from, to). */
  hasReference(from: number, to: number): boolean {
    if (from < this.ampFrom || (this.amp >= 0 && this.amp < from)) {
      this.amp = this.text.indexOf('&', from);
      this.ampFrom = from;
    }
    return this.amp >= 0 && this.amp < to;
  }

  /** The text in [from, to), its references replaced; null for a reference this reader does not take. */
  decoded(from: number, to: number): string | null {
    if (!this.hasReference(from, to)) return this.text.slice(from, to);
    return decode(this.text.slice(from, to), this.amp - from);
  }

  /**
   * Reads attributes from `at` (after a name) up to the first character that cannot start one, and returns
   * where that is; -1 when they are not the plain attributes this reader takes: each after white space, its value
   * quoted, without "<" (no "<" stands before `limit`, or -1 for none), without a repeat or a reference it does
   * not take.
   */
  attributes(at: number, limit: number): number {
    const text = this.text;
    let attrs: Record<string, string> | null = null;
    for (;;) {
      const spaced = at;
      let c = text.charCodeAt(at);
      while (isTagSpace(c)) c = text.charCodeAt(++at);
      if (!isNameStart(c)) {
        this.attrs = attrs;
        return at;
      }
      if (at === spaced) return -1;
      const from = at;
      let hash = c;
      c = text.charCodeAt(++at);
      while (isNameChar(c)) {
        hash = (Math.imul(hash, 31) + c) | 0;
        c = text.charCodeAt(++at);
      }
      const key = attributeKey(text, from, at, hash);
      while (isTagSpace(c)) c = text.charCodeAt(++at);
      if (c !== 61) return -1;
      c = text.charCodeAt(++at);
      while (isTagSpace(c)) c = text.charCodeAt(++at);
      if (c !== 34 && c !== 39) return -1;
      const close = text.indexOf(c === 34 ? '"' : "'", at + 1);
      if (close < 0 || (limit >= 0 && limit < close)) return -1;
      const value = this.build || this.hasReference(at + 1, close) ? this.decoded(at + 1, close) : '';
      attrs ??= {};
      if (value === null || attrs[key] !== undefined) return -1;
      attrs[key] = value;
      at = close + 1;
    }
  }
}

/**
 * Where the XML declaration at the start ends (0 without one), its attributes left in the reader; -1 when it is
 * not one this reader takes.
 */
function declarationEnd(reader: Reader): number {
  const text = reader.text;
  reader.attrs = null;
  if (!text.startsWith('<?xml')) return 0;
  const stop = reader.attributes(5, text.indexOf('<', 1));
  return stop >= 0 && text.charCodeAt(stop) === 63 && text.charCodeAt(stop + 1) === GT ? stop + 2 : -1;
}

const normalizedLineEnds = (text: string): string => {
  let out = '';
  let last = 0;
  for (let cr = text.indexOf('\r'); cr >= 0; cr = text.indexOf('\r', last)) {
    out += text.slice(last, cr) + '\n';
    last = text.charCodeAt(cr + 1) === 10 ? cr + 2 : cr + 1;
  }
  return out + text.slice(last);
};

/**
 * Reads the part into the tree the full parser would give (built only when `build`), or null when the part is
 * not one this reader takes. A part it takes is well-formed.
 */
export function scanXml(source: string, build: boolean): XmlNode[] | null {
  let reader = new Reader(source, build);
  let at = declarationEnd(reader);
  // As every XML reader does, line ends are read as line feeds. The line end most parts hold between the
  // declaration and the root is white space the tree keeps nothing of, and costs no rewriting of the text.
  const cr = source.indexOf('\r');
  if (cr >= 0 && (at < 0 || cr < at || source.indexOf('\r', source.indexOf('<', at)) >= 0)) {
    reader = new Reader(normalizedLineEnds(source), build);
    at = declarationEnd(reader);
  }
  if (at < 0) return null;
  const text = reader.text;
  const n = text.length;
  const top: XmlNode[] = [];
  if (at > 0 && build) {
    const declaration: XmlNode = { '?xml': [{ '#text': '' }] };
    if (reader.attrs) declaration[':@'] = reader.attrs;
    top.push(declaration);
  }

  const spans: number[] = [];
  const tags: string[] = [];
  const first = numbered;
  // The open elements: their names, children and where their four positions are kept in `spans`.
  const names: string[] = [];
  const kids: XmlNode[][] = [];
  const slots: number[] = [];
  let depth = 0;
  let children = top;
  let rooted = false;
  let lt = text.indexOf('<', at);
  while (at < n) {
    const end = lt < 0 ? n : lt;
    if (end > at) {
      // Outside the root only white space may stand, and the full parser keeps none of it.
      if (depth === 0) {
        if (!isBlank(text, at, end)) return null;
      } else {
        const value = reader.decoded(at, end);
        if (value === null) return null;
        if (build) {
          const node: XmlNode = { '#text': value };
          (node as Marked)[SPAN] = first + spans.length / 4;
          spans.push(at, end, end, end);
          tags.push(TEXT);
          children.push(node);
        }
      }
    }
    if (lt < 0) break;
    let c = text.charCodeAt(lt + 1);
    if (c === SLASH) {
      if (depth === 0) return null;
      const name = names[--depth]!;
      if (!standsAt(text, name, lt + 2)) return null;
      let close = lt + 2 + name.length;
      while (isSpace(text.charCodeAt(close))) close++;
      if (text.charCodeAt(close) !== GT) return null;
      if (build) {
        const slot = slots[depth]!;
        spans[slot + 2] = lt;
        spans[slot + 3] = close + 1;
      }
      children = depth > 0 ? kids[depth - 1]! : top;
      at = close + 1;
      lt = text.indexOf('<', at);
      continue;
    }
    if ((depth === 0 && rooted) || !isNameStart(c)) return null;
    let nameEnd = lt + 1;
    let hash = c;
    c = text.charCodeAt(++nameEnd);
    while (isNameChar(c)) {
      hash = (Math.imul(hash, 31) + c) | 0;
      c = text.charCodeAt(++nameEnd);
    }
    const name = tagName(text, lt + 1, nameEnd, hash);
    // The next "<": no value may hold one, and the text after the tag runs up to it.
    const next = text.indexOf('<', nameEnd);
    const stop = reader.attributes(nameEnd, next);
    if (stop < 0 || name === '__proto__') return null;
    c = text.charCodeAt(stop);
    const closed = c === SLASH;
    if (closed ? text.charCodeAt(stop + 1) !== GT : c !== GT) return null;
    const after = closed ? stop + 2 : stop + 1;
    const content: XmlNode[] = [];
    const slot = spans.length;
    if (build) {
      const node: XmlNode = {};
      node[name] = content;
      if (reader.attrs) node[':@'] = reader.attrs;
      (node as Marked)[SPAN] = first + slot / 4;
      spans.push(lt, after, after, after);
      tags.push(name);
      children.push(node);
    }
    rooted = true;
    if (!closed) {
      if (depth >= MAX_DEPTH) return null;
      names[depth] = name;
      kids[depth] = content;
      slots[depth] = slot;
      depth++;
      children = content;
    }
    at = after;
    lt = next;
  }
  if (depth > 0 || !rooted) return null;
  if (build) {
    numbered = first + spans.length / 4;
    const source: Source = { text, first, spans, tags };
    (top as unknown as Marked)[SOURCE] = source;
  }
  return top;
}
