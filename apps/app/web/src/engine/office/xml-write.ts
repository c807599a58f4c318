// Writes a tree back as XML text, as the full builder with the shared options would, in one pass: text and
// attribute values escaped, every element written with an end tag, declarations kept. Line breaks and tabs in
// an attribute value are written as character references, since written as they are every reader turns them
// into spaces (a drawing's base64 data, a field's instructions).
import type { XmlNode } from './xml';

const ATTRS = ':@';
const TEXT = '#text';
const PREFIX_LENGTH = '@_'.length;

const TEXT_ESCAPES: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', "'": '&apos;', '"': '&quot;' };
const ATTRIBUTE_ESCAPES: Readonly<Record<string, string>> = { ...TEXT_ESCAPES, '\n': '&#10;', '\r': '&#13;', '\t': '&#9;' };
const TEXT_SPECIAL = /[&<>'"]/;
const ATTRIBUTE_SPECIAL = /[&<>'"\n\r\t]/;
const TEXT_SPECIALS = new RegExp(TEXT_SPECIAL.source, 'g');
const ATTRIBUTE_SPECIALS = new RegExp(ATTRIBUTE_SPECIAL.source, 'g');

const escapeText = (text: string) => (TEXT_SPECIAL.test(text) ? text.replace(TEXT_SPECIALS, (ch) => TEXT_ESCAPES[ch]!) : text);
const escapeAttribute = (text: string) =>
  ATTRIBUTE_SPECIAL.test(text) ? text.replace(ATTRIBUTE_SPECIALS, (ch) => ATTRIBUTE_ESCAPES[ch]!) : text;

function tagOf(node: XmlNode): string | undefined {
  for (const key in node) if (key !== ATTRS) return key;
  return undefined;
}

function attributes(attrs: Record<string, unknown>): string {
  let out = '';
  for (const key in attrs) {
    const value = attrs[key];
    // A bare attribute, as the full parser reads one, is written bare again.
    out += value === true ? ' ' + key.slice(PREFIX_LENGTH) : ' ' + key.slice(PREFIX_LENGTH) + '="' + escapeAttribute(String(value)) + '"';
  }
  return out;
}

function write(nodes: readonly XmlNode[]): string {
  let out = '';
  for (const node of nodes) {
    const tag = tagOf(node);
    if (tag === undefined) continue;
    const content = node[tag];
    if (tag === TEXT) {
      out += escapeText(String(content));
      continue;
    }
    const attrs = node[ATTRS] as Record<string, unknown> | undefined;
    const start = attrs === undefined ? tag : tag + attributes(attrs);
    if (tag.charCodeAt(0) === 63) {
      // A declaration or processing instruction: its attributes only.
      out += '<' + start + '?>';
    } else if (Array.isArray(content)) {
      out += '<' + start + '>' + write(content as XmlNode[]) + '</' + tag + '>';
    } else {
      out += '<' + start + '>' + (content === undefined || content === null ? '' : escapeText(String(content))) + '</' + tag + '>';
    }
  }
  return out;
}

export const writeXml = (tree: readonly XmlNode[]): string => write(tree);
