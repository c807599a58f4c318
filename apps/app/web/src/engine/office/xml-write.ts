// Writes a tree back as XML text in one pass. What the fill left as it was read goes back as the very text it
// was read from; the rest is written as the full builder with the shared options would write it: text and
// attribute values escaped, every element with an end tag, declarations kept. Line breaks and tabs in an
// attribute value are written as character references, since written as they are every reader turns them into
// spaces (a drawing's base64 data, a field's instructions).
import type { XmlNode } from './xml';
import { sourceOf, spanOf, type Source } from './xml-scan';

const ATTRS = ':@';
const TEXT = '#text';
const PREFIX_LENGTH = '@_'.length;

const TEXT_ESCAPES: Readonly<Record<string, string>> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  "'": '&apos;',
  '"': '&quot;',
};
const ATTRIBUTE_ESCAPES: Readonly<Record<string, string>> = {
  ...TEXT_ESCAPES,
  '\n': '&#10;',
  '\r': '&#13;',
  '\t': '&#9;',
};
const TEXT_SPECIAL = /[&<>'"]/;
const ATTRIBUTE_SPECIAL = /[&<>'"\n\r\t]/;
const TEXT_SPECIALS = new RegExp(TEXT_SPECIAL.source, 'g');
const ATTRIBUTE_SPECIALS = new RegExp(ATTRIBUTE_SPECIAL.source, 'g');

const escapeText = (text: string) =>
  TEXT_SPECIAL.test(text) ? text.replace(TEXT_SPECIALS, (ch) => TEXT_ESCAPES[ch]!) : text;
const escapeAttribute = (text: string) =>
  ATTRIBUTE_SPECIAL.test(text) ? text.replace(ATTRIBUTE_SPECIALS, (ch) => ATTRIBUTE_ESCAPES[ch]!) : text;

// Attributes change only through the helpers, which mark the element: its start tag is then written anew.
const CHANGED = Symbol('changed');
type Marked = Record<symbol, unknown>;
export const markChanged = (node: XmlNode): void => {
  (node as Marked)[CHANGED] = true;
};

function tagOf(node: XmlNode): string | undefined {
  for (const key in node) if (key !== ATTRS) return key;
  return undefined;
}

function attributes(attrs: Record<string, unknown>): string {
  let out = '';
  for (const key in attrs) {
    const value = attrs[key];
    // A bare attribute, as the full parser reads one, is written bare again.
    out +=
      value === true
        ? ' ' + key.slice(PREFIX_LENGTH)
        : ' ' + key.slice(PREFIX_LENGTH) + '="' + escapeAttribute(String(value)) + '"';
  }
  return out;
}

const NO_SOURCE: Source = { text: '', first: 0, spans: [] };

class Writer {
  // Where the node written last stood in the source when it went back as it was read; -1 when it did not.
  private start = -1;
  private end = -1;

  constructor(private readonly source: Source) {}

  nodes(nodes: readonly XmlNode[]): string {
    let out = '';
    for (const node of nodes) out += this.node(node);
    return out;
  }

  /** The node's offset into the source's positions, or -1 for a node not read from it. */
  private slot(node: XmlNode): number {
    const local = spanOf(node) - this.source.first;
    return local >= 0 && local * 4 < this.source.spans.length ? local * 4 : -1;
  }

  private asRead(at: number): string {
    const spans = this.source.spans;
    this.start = spans[at]!;
    this.end = spans[at + 3]!;
    return this.source.text.slice(this.start, this.end);
  }

  node(node: XmlNode): string {
    const tag = tagOf(node);
    const at = tag === undefined ? -1 : this.slot(node);
    this.start = -1;
    if (tag === undefined) return '';
    const content = node[tag];
    if (tag === TEXT) return at >= 0 ? this.asRead(at) : escapeText(String(content));
    const attrs = node[ATTRS] as Record<string, unknown> | undefined;
    // A declaration or processing instruction: its attributes only.
    if (tag.charCodeAt(0) === 63) return '<' + tag + (attrs === undefined ? '' : attributes(attrs)) + '?>';
    if (!Array.isArray(content)) {
      return (
        '<' +
        tag +
        (attrs === undefined ? '' : attributes(attrs)) +
        '>' +
        (content === undefined || content === null ? '' : escapeText(String(content))) +
        '</' +
        tag +
        '>'
      );
    }
    const spans = this.source.spans;
    const clean = at >= 0 && (node as Marked)[CHANGED] !== true;
    // As read while every child so far went back as read and follows the one before it in the source.
    let same = clean;
    let next = clean ? spans[at + 1]! : 0;
    let inner = '';
    for (const kid of content as XmlNode[]) {
      inner += this.node(kid);
      if (same && this.start === next) next = this.end;
      else same = false;
    }
    if (same && next === spans[at + 2]) return this.asRead(at);
    this.start = -1;
    // A start tag as read, unless it closed the element itself.
    const startTag =
      clean && spans[at + 1] !== spans[at + 3]
        ? this.source.text.slice(spans[at]!, spans[at + 1])
        : '<' + tag + (attrs === undefined ? '' : attributes(attrs)) + '>';
    return startTag + inner + '</' + tag + '>';
  }
}

export const writeXml = (tree: readonly XmlNode[]): string => new Writer(sourceOf(tree) ?? NO_SOURCE).nodes(tree);
