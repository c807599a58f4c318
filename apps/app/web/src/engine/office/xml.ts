// The order-preserving XML tree of fast-xml-parser, and the few walks over it that Word and Excel parts need.
// Plain parts are read by a quick reader of our own and written back in one pass; the full parser reads the rest.
import { XMLParser, XMLValidator, type X2jOptions, type XmlBuilderOptions } from 'fast-xml-parser';
import { OfficeError } from './errors';
import { scanXml } from './xml-scan';
import { markChanged, writeXml } from './xml-write';

// One option set for parser and builder, so that a part rebuilt unchanged reads back the same. Text and attribute
// values stay strings ("007" is not a number); numeric character references are decoded, since the builder
// escapes "&" and would otherwise turn "&#160;" into literal text.
export const XML_OPTIONS = {
  preserveOrder: true,
  ignoreAttributes: false,
  attributeNamePrefix: '@_',
  allowBooleanAttributes: true,
  processEntities: true,
  htmlEntities: true,
  trimValues: false,
  parseTagValue: false,
  parseAttributeValue: false,
  suppressEmptyNode: false,
} as const satisfies X2jOptions & XmlBuilderOptions;

/** One node of the tree: an element `{[tag]: children, ':@'?: attributes}` or a text `{'#text': text}`. */
export type XmlNode = Record<string, unknown>;

const ATTRS = ':@';
const TEXT = '#text';
const PREFIX = XML_OPTIONS.attributeNamePrefix;

const utf8 = new TextDecoder('utf-8', { fatal: true });

/** A part checked to be well-formed: its text, and its tree when the quick reader read it. */
export interface CheckedPart {
  text: string;
  tree: XmlNode[] | null;
}

/**
 * The part checked, and read when `wanted` says its text is worth walking (null when not); a part that is not
 * UTF-8, declares a DOCTYPE or is not well-formed throws naming the part.
 */
export function checkedPart(bytes: Uint8Array, part: string, wanted: (text: string) => boolean): CheckedPart | null {
  const text = decodedText(bytes, part);
  // Reading the tree costs little more than checking, and saves a second pass over a part that is walked.
  const read = wanted(text);
  const tree = scanXml(text, read);
  if (tree === null) validate(text, part);
  return read ? { text, tree } : null;
}

/** Decodes, checks and parses one part; a part that is not well-formed UTF-8 XML throws naming the part. */
export function parsePart(bytes: Uint8Array, part: string): XmlNode[] {
  const text = decodedText(bytes, part);
  const tree = scanXml(text, true);
  if (tree !== null) return tree;
  validate(text, part);
  return fullParse(text, part);
}

/** The tree of a part checkedPart gave. */
export function parseChecked(checked: CheckedPart, part: string): XmlNode[] {
  return checked.tree ?? fullParse(checked.text, part);
}

function decodedText(bytes: Uint8Array, part: string): string {
  let text: string;
  try {
    text = utf8.decode(bytes);
  } catch {
    throw new OfficeError('xml', `${part} is not UTF-8 text.`);
  }
  if (declaresDoctype(text)) {
    throw new OfficeError('xml', `${part} declares a DOCTYPE, which Office files never do; it is refused.`);
  }
  return text;
}

// The parts the quick reader leaves: the full parser on its own accepts mismatched tags and would rebuild a
// different document, so the validator sees them first.
function validate(text: string, part: string): void {
  const verdict = XMLValidator.validate(text, { allowBooleanAttributes: true });
  if (verdict !== true) {
    const { msg, line, col } = verdict.err;
    throw new OfficeError('xml', `${part} does not parse: ${msg} (line ${line}, column ${col}).`);
  }
}

function fullParse(text: string, part: string): XmlNode[] {
  try {
    return new XMLParser(XML_OPTIONS).parse(text) as XmlNode[];
  } catch (e) {
    throw new OfficeError('xml', `${part} does not parse: ${e instanceof Error ? e.message : String(e)}`);
  }
}

export const buildPart = (tree: XmlNode[]): Uint8Array => writeXml(tree);

// A DOCTYPE can only come before the root element: skip the declaration, processing instructions, comments and
// white space, and look at what follows.
function declaresDoctype(text: string): boolean {
  let i = 0;
  for (;;) {
    while (i < text.length && /\s/.test(text[i]!)) i++;
    if (text.startsWith('<?', i)) {
      const end = text.indexOf('?>', i + 2);
      if (end < 0) return false;
      i = end + 2;
    } else if (text.startsWith('<!--', i)) {
      const end = text.indexOf('-->', i + 4);
      if (end < 0) return false;
      i = end + 3;
    } else {
      return text.startsWith('<!DOCTYPE', i);
    }
  }
}

export function tagOf(node: XmlNode): string | undefined {
  for (const key in node) {
    if (key !== ATTRS && key !== TEXT) return key;
  }
  return undefined;
}

export function childrenOf(node: XmlNode): XmlNode[] {
  const tag = tagOf(node);
  const kids = tag === undefined ? undefined : node[tag];
  return Array.isArray(kids) ? (kids as XmlNode[]) : [];
}

export function setChildren(node: XmlNode, children: XmlNode[]): void {
  const tag = tagOf(node);
  if (tag !== undefined) node[tag] = children;
}

export function attrOf(node: XmlNode, name: string): string | undefined {
  const attrs = node[ATTRS] as Record<string, unknown> | undefined;
  const value = attrs?.[PREFIX + name];
  if (value === undefined) return undefined;
  // A bare attribute (allowed by the options) reads as an empty value.
  return value === true ? '' : String(value);
}

/** The element's attributes by name, bare ones as empty values. */
export function attrsOf(node: XmlNode): Record<string, string> {
  const attrs = (node[ATTRS] ?? {}) as Record<string, unknown>;
  return Object.fromEntries(
    Object.entries(attrs).map(([key, value]) => [key.slice(PREFIX.length), value === true ? '' : String(value)]),
  );
}

export function deleteAttr(node: XmlNode, name: string): void {
  const attrs = node[ATTRS] as Record<string, unknown> | undefined;
  if (attrs) delete attrs[PREFIX + name];
  markChanged(node);
}

export function setAttr(node: XmlNode, name: string, value: string): void {
  const attrs = (node[ATTRS] ??= {}) as Record<string, unknown>;
  attrs[PREFIX + name] = value;
  markChanged(node);
}

export function element(tag: string, attrs: Readonly<Record<string, string>>, children: XmlNode[]): XmlNode {
  const node: XmlNode = { [tag]: children };
  const entries = Object.entries(attrs);
  if (entries.length > 0) node[ATTRS] = Object.fromEntries(entries.map(([k, v]) => [PREFIX + k, v]));
  return node;
}

export const textNode = (text: string): XmlNode => ({ [TEXT]: text });

export function textValue(node: XmlNode): string | undefined {
  const text = node[TEXT];
  return text === undefined ? undefined : String(text);
}

export function child(node: XmlNode, tag: string): XmlNode | undefined {
  return childrenOf(node).find((kid) => tagOf(kid) === tag);
}

export function childrenNamed(node: XmlNode, tag: string): XmlNode[] {
  return childrenOf(node).filter((kid) => tagOf(kid) === tag);
}

/** Every element named `tag` under `nodes` (the nodes themselves included), in document order. */
export function descendants(nodes: readonly XmlNode[], tag: string, skip?: string): XmlNode[] {
  const found: XmlNode[] = [];
  collect(nodes, tag, skip, found);
  return found;
}

function collect(nodes: readonly XmlNode[], tag: string, skip: string | undefined, found: XmlNode[]): void {
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i]!;
    const name = tagOf(node);
    if (name === undefined || name === skip) continue;
    if (name === tag) found.push(node);
    const kids = node[name];
    if (Array.isArray(kids) && kids.length > 0) collect(kids as XmlNode[], tag, skip, found);
  }
}

/** The text of every `textTag` element under `node`, joined; elements named `skip` are not entered. */
export function textIn(node: XmlNode, textTag: string, skip?: string): string {
  return textUnder(childrenOf(node), textTag, skip, '');
}

function textUnder(nodes: readonly XmlNode[], textTag: string, skip: string | undefined, text: string): string {
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i]!;
    const name = tagOf(node);
    if (name === undefined || name === skip) continue;
    const kids = node[name];
    if (!Array.isArray(kids) || kids.length === 0) continue;
    if (name === textTag) {
      for (const kid of kids as XmlNode[]) text += textValue(kid) ?? '';
    }
    text = textUnder(kids as XmlNode[], textTag, skip, text);
  }
  return text;
}

/** The direct text of an element (its text children joined). */
export function ownText(node: XmlNode): string {
  return childrenOf(node)
    .map((kid) => textValue(kid) ?? '')
    .join('');
}

/** Makes `text` the element's only content. */
export function setText(node: XmlNode, text: string): void {
  setChildren(node, [textNode(text)]);
}
