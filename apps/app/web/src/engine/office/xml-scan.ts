// A quick reader for the plain XML that Office parts are made of: an XML declaration, elements, attributes, text
// and character references. It gives the same tree as the full parser in a fraction of the time, and gives up
// (null) on anything else — comments, CDATA, processing instructions, a DOCTYPE, names beyond ASCII, other
// entities, very deep nesting — and on every fault, so that such a part goes through the full validator and
// parser, whose verdict and wording stay the ones a person sees.
import type { XmlNode } from './xml';

// The full parser refuses deeper nesting; such a part goes there to be refused in its words.
const MAX_DEPTH = 100;

const GT = 62;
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

const decoded = (text: string): string | null => {
  const amp = text.indexOf('&');
  return amp < 0 ? text : decode(text, amp);
};

const isBlank = (text: string, from: number, to: number) => {
  for (let k = from; k < to; k++) if (!isSpace(text.charCodeAt(k))) return false;
  return true;
};

interface Open {
  name: string;
  children: XmlNode[];
  /** Where the element's four positions are kept in its part's `spans`. */
  slot: number;
}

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
}

let numbered = 0;

type Marked = Record<symbol, unknown>;

/** The node's number, or -1 for a node not read here. */
export const spanOf = (node: XmlNode): number => ((node as Marked)[SPAN] as number | undefined) ?? -1;
export const sourceOf = (tree: readonly XmlNode[]): Source | undefined =>
  (tree as unknown as Marked)[SOURCE] as Source | undefined;

// A start tag: its name, its attributes (each after white space, its value quoted, without "<"), and "/" when it
// closes itself. Names are ASCII: a subset of what the validator takes, so a part read here is never one it refuses.
const NAME = '[A-Za-z_:][-A-Za-z0-9_:.]*';
const ATTRIBUTES = `(?:[ \\t\\n]+${NAME}[ \\t\\n]*=[ \\t\\n]*(?:"[^"<]*"|'[^'<]*'))*[ \\t\\n]*`;
const START_TAG = new RegExp(`<(${NAME})${ATTRIBUTES}(/?)>`, 'y');
const DECLARATION = new RegExp(`<\\?xml${ATTRIBUTES}\\?>`, 'y');

// Names as property keys, one string per name: the objects of a tree share their shapes, and a key is not
// built again for every element.
const TAGS = new Map<string, string>();
const ATTRIBUTE_KEYS = new Map<string, string>();
const MAX_NAMES = 4096;

function tagName(name: string): string {
  const known = TAGS.get(name);
  if (known !== undefined) return known;
  if (TAGS.size < MAX_NAMES) TAGS.set(name, name);
  return name;
}

function attributeKey(name: string): string {
  const known = ATTRIBUTE_KEYS.get(name);
  if (known !== undefined) return known;
  const key = '@_' + name;
  if (ATTRIBUTE_KEYS.size < MAX_NAMES) ATTRIBUTE_KEYS.set(name, key);
  return key;
}

/**
 * The attributes between `from` and `to` of a tag the pattern above has matched, or null for none; undefined
 * when one repeats or holds a reference this reader does not take.
 */
function attributesOf(text: string, from: number, to: number): Record<string, string> | null | undefined {
  let equals = text.indexOf('=', from);
  if (equals < 0 || equals >= to) return null;
  const attrs: Record<string, string> = {};
  let at = from;
  while (equals >= 0 && equals < to) {
    while (isSpace(text.charCodeAt(at))) at++;
    let nameEnd = equals;
    while (isSpace(text.charCodeAt(nameEnd - 1))) nameEnd--;
    const key = attributeKey(text.slice(at, nameEnd));
    let open = equals + 1;
    while (isSpace(text.charCodeAt(open))) open++;
    const close = text.indexOf(text.charCodeAt(open) === 34 ? '"' : "'", open + 1);
    const value = decoded(text.slice(open + 1, close));
    if (value === null || attrs[key] !== undefined) return undefined;
    attrs[key] = value;
    at = close + 1;
    equals = text.indexOf('=', at);
  }
  return attrs;
}

/**
 * Reads the part into the tree the full parser would give (built only when `build`), or null when the part is
 * not one this reader takes. A part it takes is well-formed.
 */
export function scanXml(source: string, build: boolean): XmlNode[] | null {
  // As every XML reader does, line ends are read as line feeds.
  const text = source.indexOf('\r') < 0 ? source : source.replace(/\r\n?/g, '\n');
  const n = text.length;
  const top: XmlNode[] = [];
  let at = 0;

  DECLARATION.lastIndex = 0;
  if (DECLARATION.test(text)) {
    at = DECLARATION.lastIndex;
    const attrs = attributesOf(text, 5, at - 2);
    if (attrs === undefined) return null;
    const declaration: XmlNode = { '?xml': [{ '#text': '' }] };
    if (attrs) declaration[':@'] = attrs;
    if (build) top.push(declaration);
  }

  const spans: number[] = [];
  const first = numbered;
  const stack: Open[] = [];
  let children = top;
  let rooted = false;
  while (at < n) {
    const lt = text.indexOf('<', at);
    const end = lt < 0 ? n : lt;
    if (end > at) {
      // Outside the root only white space may stand, and the full parser keeps none of it.
      if (stack.length === 0) {
        if (!isBlank(text, at, end)) return null;
      } else {
        const value = decoded(text.slice(at, end));
        if (value === null) return null;
        if (build) {
          const node: XmlNode = { '#text': value };
          (node as Marked)[SPAN] = first + spans.length / 4;
          spans.push(at, end, end, end);
          children.push(node);
        }
      }
    }
    if (lt < 0) break;
    if (text.charCodeAt(lt + 1) === SLASH) {
      const open = stack.pop();
      if (!open || !text.startsWith(open.name, lt + 2)) return null;
      let close = lt + 2 + open.name.length;
      while (isSpace(text.charCodeAt(close))) close++;
      if (text.charCodeAt(close) !== GT) return null;
      if (build) {
        spans[open.slot + 2] = lt;
        spans[open.slot + 3] = close + 1;
      }
      children = stack.length > 0 ? stack[stack.length - 1]!.children : top;
      at = close + 1;
      continue;
    }
    if (stack.length === 0 && rooted) return null;
    START_TAG.lastIndex = lt;
    const tag = START_TAG.exec(text);
    if (tag === null) return null;
    const name = tagName(tag[1]!);
    const closed = tag[2] === '/';
    const after = START_TAG.lastIndex;
    const attrs = attributesOf(text, lt + 1 + name.length, after - (closed ? 2 : 1));
    if (attrs === undefined || name === '__proto__') return null;
    const kids: XmlNode[] = [];
    const slot = spans.length;
    if (build) {
      const node: XmlNode = {};
      node[name] = kids;
      if (attrs) node[':@'] = attrs;
      (node as Marked)[SPAN] = first + slot / 4;
      spans.push(lt, after, after, after);
      children.push(node);
    }
    rooted = true;
    if (!closed) {
      if (stack.length >= MAX_DEPTH) return null;
      stack.push({ name, children: kids, slot });
      children = kids;
    }
    at = after;
  }
  if (stack.length > 0 || !rooted) return null;
  if (build) {
    numbered = first + spans.length / 4;
    const source: Source = { text, first, spans };
    (top as unknown as Marked)[SOURCE] = source;
  }
  return top;
}
