// Writes a tree back as the UTF-8 text of a part in one pass. What the fill left as it was read goes back as the
// very text it was read from; the rest is written as the full builder with the shared options would write it: text and
// attribute values escaped, every element with an end tag, declarations kept. Line breaks and tabs in an
// attribute value are written as character references, since written as they are every reader turns them into
// spaces (a drawing's base64 data, a field's instructions).
import type { XmlNode } from './xml';
import { SPAN, sourceOf, spanOf, type Source } from './xml-scan';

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

// Attributes change only through the helpers, which mark the element as not read: its start tag is then
// written anew, and its children still go back as they were read.
type Marked = Record<symbol, unknown>;
export const markChanged = (node: XmlNode): void => {
  (node as Marked)[SPAN] = -1;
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

const NO_SOURCE: Source = { text: '', first: 0, spans: [], tags: [] };

const encoder = new TextEncoder();

/** The pieces as UTF-8, each encoded where it goes rather than joined into one text first. */
function utf8(pieces: readonly string[]): Uint8Array {
  let length = 0;
  for (const piece of pieces) length += piece.length;
  // Room for some text beyond ASCII; more is made when it runs out.
  let bytes = new Uint8Array(length + (length >> 3) + 64);
  let at = 0;
  for (let piece of pieces) {
    for (;;) {
      const { read, written } = encoder.encodeInto(piece, bytes.subarray(at));
      at += written;
      if (read === piece.length) break;
      piece = piece.slice(read);
      const larger = new Uint8Array(bytes.length * 2 + piece.length * 3);
      larger.set(bytes.subarray(0, at));
      bytes = larger;
    }
  }
  return bytes.subarray(0, at);
}

class Writer {
  readonly out: string[] = [];
  // Text written anew and not yet in `out`: it stays one piece until a stretch of the source follows.
  private pending = '';
  // The stretch of the source waiting to be written: stretches that follow one another are cut as one.
  private from = -1;
  private to = -1;
  // Where the node written last stood in the source when it went back as it was read; -1 when it did not.
  private start = -1;
  private end = -1;

  constructor(private readonly source: Source) {}

  finish(): void {
    this.flush();
    if (this.pending !== '') this.out.push(this.pending);
  }

  nodes(nodes: readonly XmlNode[]): void {
    for (const node of nodes) this.node(node);
  }

  /** The node's offset into the source's positions, or -1 for a node not read from it. */
  private slot(node: XmlNode): number {
    const local = spanOf(node) - this.source.first;
    return local >= 0 && local * 4 < this.source.spans.length ? local * 4 : -1;
  }

  private flush(): void {
    if (this.to > this.from) this.out.push(this.source.text.slice(this.from, this.to));
    this.from = this.to = -1;
  }

  private range(from: number, to: number): void {
    if (from !== this.to) {
      this.flush();
      if (this.pending !== '') {
        this.out.push(this.pending);
        this.pending = '';
      }
      this.from = from;
    }
    this.to = to;
  }

  private write(text: string): void {
    this.flush();
    this.pending += text;
  }

  private asRead(at: number): void {
    const spans = this.source.spans;
    this.start = spans[at]!;
    this.end = spans[at + 3]!;
    this.range(this.start, this.end);
  }

  private node(node: XmlNode): void {
    const at = this.slot(node);
    this.start = -1;
    // A node read from the source is known by the name it was read with, while it still holds it.
    const known = at >= 0 ? this.source.tags[at >> 2] : undefined;
    let content = known === undefined ? undefined : node[known];
    let tag = known!;
    if (content === undefined) {
      const other = tagOf(node);
      if (other === undefined) return;
      tag = other;
      content = node[tag];
    }
    if (tag === TEXT) {
      if (at >= 0) this.asRead(at);
      else this.write(escapeText(String(content)));
      return;
    }
    const kids = content as XmlNode[];
    const spans = this.source.spans;
    const clean = at >= 0 && Array.isArray(content);
    // An element that closed itself goes back as read while it has no children.
    if (clean && spans[at + 1] === spans[at + 3] && kids.length === 0) {
      this.asRead(at);
      return;
    }
    if (clean && spans[at + 1] !== spans[at + 3]) {
      // Its start tag as read; the element as read while every child went back as read and follows the one
      // before it in the source, which the stretches written then join into one.
      this.range(spans[at]!, spans[at + 1]!);
      let same = true;
      let next = spans[at + 1]!;
      for (const kid of kids) {
        this.node(kid);
        if (same && this.start === next) next = this.end;
        else same = false;
      }
      if (same && next === spans[at + 2]) {
        this.range(spans[at + 2]!, spans[at + 3]!);
        this.start = spans[at]!;
        this.end = spans[at + 3]!;
        return;
      }
      this.write('</' + tag + '>');
      this.start = -1;
      return;
    }
    const attrs = node[ATTRS] as Record<string, unknown> | undefined;
    // A declaration or processing instruction: its attributes only.
    if (tag.charCodeAt(0) === 63) {
      this.write('<' + tag + (attrs === undefined ? '' : attributes(attrs)) + '?>');
      return;
    }
    if (!Array.isArray(content)) {
      this.write(
        '<' +
          tag +
          (attrs === undefined ? '' : attributes(attrs)) +
          '>' +
          (content === undefined || content === null ? '' : escapeText(String(content))) +
          '</' +
          tag +
          '>',
      );
      return;
    }
    this.write('<' + tag + (attrs === undefined ? '' : attributes(attrs)) + '>');
    for (const kid of kids) this.node(kid);
    this.write('</' + tag + '>');
    this.start = -1;
  }
}

/** The tree as the UTF-8 text of a part. */
export function writeXml(tree: readonly XmlNode[]): Uint8Array {
  const writer = new Writer(sourceOf(tree) ?? NO_SOURCE);
  writer.nodes(tree);
  writer.finish();
  return utf8(writer.out);
}
