// A copy of a document for reading its page text, made by an update appended to the file: the content of each
// page with a large one is replaced by the same content with only what its text depends on (text-operators.ts),
// and each embedded TrueType program the words do not depend on by a stand-in (text-free-fonts.ts). Every other
// object stays as it is, so the text read from the copy is the original's.
import { PDFArray, PDFDict, PDFName, PDFRawStream, PDFRef, decodePDFRawStream } from 'pdf-lib';
import type { PDFDocument, PDFObject, PDFPage } from 'pdf-lib';

import { STAND_IN_TRUETYPE } from './stand-in-font';
import { textFreeFontPrograms } from './text-free-fonts';
import { textOperatorsOnly } from './text-operators';
import { lastXrefOffset } from './trailer';

const encoder = new TextEncoder();
const name = (n: string) => PDFName.of(n);
// Stored content below this size is read faster as it is than made smaller first: only pages that draw their
// words as outlines (tens of thousands of path operators) come near it.
const LARGE_CONTENT = 64 * 1024;

/** One of a page's content streams. */
interface ContentStream {
  ref: PDFRef;
  stream: PDFRawStream;
}

/** A content stream written anew. */
interface Replacement {
  ref: PDFRef;
  content: Uint8Array;
}

/**
 * The document with the text-only content of its pages (all, or the 0-based `pages`) whose content is large,
 * and stand-ins for their fonts' programs, for reading page text; `bytes` themselves when there is nothing to
 * replace. `doc` is `bytes` as loaded; it is only read.
 */
export function textOnlyCopy(bytes: Uint8Array, doc: PDFDocument, pages?: ReadonlySet<number>): Uint8Array {
  const prev = lastXrefOffset(bytes);
  const { Root, Info, ID } = doc.context.trailerInfo;
  if (prev === undefined || Root === undefined) return bytes;
  const trailer = [
    `/Root ${Root.toString()}`,
    Info === undefined ? '' : `/Info ${Info.toString()}`,
    ID === undefined ? '' : `/ID ${ID.toString()}`,
  ];
  const all = doc.getPages();
  const read = all.filter((_, i) => pages === undefined || pages.has(i));
  const refsOf = new Map(all.map((page) => [page, contentStreams(doc, page)] as const));
  // A stream that more than one page draws is left as it is: each page reads names in its own resources.
  const uses = new Map<string, number>();
  for (const streams of refsOf.values()) {
    for (const { ref } of streams ?? []) uses.set(ref.toString(), (uses.get(ref.toString()) ?? 0) + 1);
  }
  const replaced: Replacement[] = [];
  for (const page of read) {
    const streams = refsOf.get(page);
    if (streams === undefined || streams.some(({ ref }) => uses.get(ref.toString()) !== 1)) continue;
    const stored = streams.reduce((sum, { stream }) => sum + stream.contents.length, 0);
    if (stored >= LARGE_CONTENT) replaced.push(...pageContent(page, streams));
  }
  for (const ref of textFreeFontPrograms(doc, read)) replaced.push({ ref, content: STAND_IN_TRUETYPE });
  if (replaced.length === 0) return bytes;
  trailer.push(`/Size ${doc.context.largestObjectNumber + 1}`, `/Prev ${prev}`);
  return appendUpdate(
    bytes,
    trailer.filter((t) => t !== ''),
    replaced,
  );
}

/** The page's content streams, in order; undefined when any of them is not a stream object of the file. */
function contentStreams(doc: PDFDocument, page: PDFPage): ContentStream[] | undefined {
  const raw: PDFObject | undefined = page.node.get(name('Contents'));
  const value = raw instanceof PDFRef ? doc.context.lookup(raw) : raw;
  const refs = value instanceof PDFArray ? value.asArray() : [raw];
  const out: ContentStream[] = [];
  for (const ref of refs) {
    const stream = ref instanceof PDFRef ? doc.context.lookup(ref) : undefined;
    if (!(ref instanceof PDFRef) || !(stream instanceof PDFRawStream)) return undefined;
    out.push({ ref, stream });
  }
  return out.length === 0 ? undefined : out;
}

/** The page's content, text operators only, in its first stream; the others emptied. None when not smaller. */
function pageContent(page: PDFPage, streams: readonly ContentStream[]): Replacement[] {
  const parts: Uint8Array[] = [];
  for (const { stream } of streams) {
    const part = decoded(stream);
    if (part === undefined) return [];
    parts.push(part);
  }
  // The reader joins a page's streams as they are, with nothing between them.
  const content = new Uint8Array(parts.reduce((sum, p) => sum + p.length, 0));
  let at = 0;
  for (const p of parts) {
    content.set(p, at);
    at += p.length;
  }
  const reduced = textOperatorsOnly(content, gsSetsFont(page));
  if (reduced === undefined || reduced.length >= content.length) return [];
  return streams.map(({ ref }, i) => ({ ref, content: i === 0 ? reduced : new Uint8Array(0) }));
}

/** Whether the page's graphics state parameters of that name set a font; true when they cannot be found. */
function gsSetsFont(page: PDFPage): (gs: string) => boolean {
  const states = page.node.Resources()?.lookupMaybe(name('ExtGState'), PDFDict);
  return (gs) => {
    const state = states?.lookupMaybe(PDFName.of(gs), PDFDict);
    return state === undefined || state.has(name('Font'));
  };
}

/**
 * A content stream's bytes, decoded as the reader decodes them; undefined when it cannot be decoded or has
 * decoding parameters, which are not read here.
 */
function decoded(stream: PDFRawStream): Uint8Array | undefined {
  if (stream.dict.has(name('DecodeParms'))) return undefined;
  try {
    return decodePDFRawStream(stream).decode();
  } catch {
    return undefined;
  }
}

/** The file with an update that writes the given stream objects anew. */
function appendUpdate(bytes: Uint8Array, trailer: readonly string[], replaced: readonly Replacement[]): Uint8Array {
  const parts: Uint8Array[] = [encoder.encode('\n')];
  let offset = bytes.length + 1;
  const entries: string[] = [];
  for (const { ref, content } of replaced) {
    const head = encoder.encode(
      `${ref.objectNumber} ${ref.generationNumber} obj\n<< /Length ${content.length} >>\nstream\n`,
    );
    const tail = encoder.encode('\nendstream\nendobj\n');
    entries.push(
      `${ref.objectNumber} 1\n${String(offset).padStart(10, '0')} ${String(ref.generationNumber).padStart(5, '0')} n \n`,
    );
    parts.push(head, content, tail);
    offset += head.length + content.length + tail.length;
  }
  parts.push(
    encoder.encode(`xref\n${entries.join('')}trailer\n<< ${trailer.join(' ')} >>\nstartxref\n${offset}\n%%EOF\n`),
  );
  const out = new Uint8Array(parts.reduce((sum, p) => sum + p.length, bytes.length));
  out.set(bytes, 0);
  let at = bytes.length;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
