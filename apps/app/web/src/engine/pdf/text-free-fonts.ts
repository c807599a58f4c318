// Embedded TrueType programs that the words read from a page do not depend on. The reader parses and repairs a
// whole program before it reads one word set in it (tens of milliseconds for a full font), yet what it reads
// comes from the font's dictionaries: the characters from the ToUnicode map or the encoding, the widths from
// Widths or W. The program itself only counts for a simple font that is symbolic and has neither, whose
// characters the reader then takes from the program's name table; its own parse leaves widths and characters
// as they are for outline (glyf) programs, while a CFF program's matrix scales them.
import { PDFArray, PDFDict, PDFName, PDFNumber, PDFRawStream, PDFRef, PDFStream, decodePDFRawStream } from 'pdf-lib';
import type { PDFDocument, PDFObject, PDFPage } from 'pdf-lib';

const name = (n: string) => PDFName.of(n);
const SYMBOLIC = 1 << 2;
const BASE_ENCODINGS = new Set(['/MacRomanEncoding', '/MacExpertEncoding', '/WinAnsiEncoding']);
const TRUETYPE = 0x00010000;
const TRUE = 0x74727565; // "true"
const CFF = 0x43464620; // "CFF "

interface PageFont {
  font: PDFDict;
  /** A composite font's descendant. */
  composite: boolean;
}

/**
 * The fonts the reader meets while reading the pages' text: those of their resources, of the graphics states
 * that set one, and of the forms they draw; a composite font by its descendant.
 */
function fontsOf(doc: PDFDocument, pages: readonly PDFPage[]): PageFont[] {
  const fonts = new Map<PDFDict, boolean>();
  const add = (value: PDFObject | undefined) => {
    const font = value === undefined ? undefined : doc.context.lookup(value);
    if (!(font instanceof PDFDict)) return;
    const descendants = font.lookupMaybe(name('DescendantFonts'), PDFArray);
    if (descendants === undefined) fonts.set(font, false);
    for (const d of descendants?.asArray() ?? []) {
      const descendant = doc.context.lookup(d);
      if (descendant instanceof PDFDict) fonts.set(descendant, true);
    }
  };
  const seen = new Set<PDFDict>();
  const visit = (resources: PDFDict | undefined) => {
    if (resources === undefined || seen.has(resources)) return;
    seen.add(resources);
    for (const [, value] of resources.lookupMaybe(name('Font'), PDFDict)?.entries() ?? []) add(value);
    for (const [, value] of resources.lookupMaybe(name('ExtGState'), PDFDict)?.entries() ?? []) {
      const state = doc.context.lookup(value);
      if (state instanceof PDFDict) add(state.lookupMaybe(name('Font'), PDFArray)?.get(0));
    }
    for (const [, value] of resources.lookupMaybe(name('XObject'), PDFDict)?.entries() ?? []) {
      const xobject = doc.context.lookup(value);
      if (xobject instanceof PDFStream) visit(xobject.dict.lookupMaybe(name('Resources'), PDFDict));
    }
  };
  for (const page of pages) visit(page.node.Resources());
  return [...fonts].map(([font, composite]) => ({ font, composite }));
}

/** Whether the reader takes this font's characters and widths from its dictionaries alone. */
function readFromDictionaries({ font, composite }: PageFont, descriptor: PDFDict): boolean {
  // The program's names are read for simple fonts only.
  if (composite) return true;
  if (font.get(name('Subtype')) !== name('TrueType')) return false;
  const flags = descriptor.lookup(name('Flags'));
  if (!(flags instanceof PDFNumber) || (flags.asNumber() & SYMBOLIC) === 0) return true;
  if (font.has(name('ToUnicode'))) return true;
  const encoding = font.lookup(name('Encoding'));
  if (encoding instanceof PDFName) return BASE_ENCODINGS.has(encoding.toString());
  if (!(encoding instanceof PDFDict)) return false;
  const base = encoding.lookup(name('BaseEncoding'));
  const differences = encoding.lookup(name('Differences'));
  return (
    (base instanceof PDFName && BASE_ENCODINGS.has(base.toString())) ||
    (differences instanceof PDFArray && differences.asArray().some((d) => d instanceof PDFName))
  );
}

/**
 * Whether the stream holds an outline TrueType program (no CFF table), as its table directory says. Only the
 * directory is decoded, the program's first bytes.
 */
function outlineProgram(stream: PDFRawStream): boolean {
  if (stream.dict.has(name('DecodeParms'))) return false;
  try {
    const decoded = decodePDFRawStream(stream);
    const head = decoded.getBytes(12);
    if (head.length < 12) return false;
    const view = new DataView(head.buffer, head.byteOffset, head.byteLength);
    const version = view.getUint32(0);
    if (version !== TRUETYPE && version !== TRUE) return false;
    const size = 16 * view.getUint16(4);
    const entries = decoded.getBytes(size);
    if (entries.length < size) return false;
    const directory = new DataView(entries.buffer, entries.byteOffset, entries.byteLength);
    for (let at = 0; at < size; at += 16) if (directory.getUint32(at) === CFF) return false;
    return true;
  } catch {
    return false;
  }
}

/** The embedded TrueType programs that no font on the pages needs for its words, by their stream's reference. */
export function textFreeFontPrograms(doc: PDFDocument, pages: readonly PDFPage[]): PDFRef[] {
  const verdicts = new Map<string, { ref: PDFRef; free: boolean }>();
  for (const pageFont of fontsOf(doc, pages)) {
    const descriptor = pageFont.font.lookup(name('FontDescriptor'));
    if (!(descriptor instanceof PDFDict)) continue;
    const ref = descriptor.get(name('FontFile2'));
    if (!(ref instanceof PDFRef)) continue;
    const key = ref.toString();
    const free = readFromDictionaries(pageFont, descriptor);
    const known = verdicts.get(key);
    verdicts.set(key, { ref, free: free && (known?.free ?? true) });
  }
  const out: PDFRef[] = [];
  for (const { ref, free } of verdicts.values()) {
    const stream = doc.context.lookup(ref);
    if (free && stream instanceof PDFRawStream && outlineProgram(stream)) out.push(ref);
  }
  return out;
}
