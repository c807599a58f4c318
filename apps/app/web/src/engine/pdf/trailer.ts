// What a file's last trailer says, read without parsing the file: where its last cross-reference section starts,
// and whether it is encrypted. Opening an encrypted file whole only to learn that it is encrypted costs as much as
// opening its plain copy afterwards; its encryption dictionary is never inside an object stream, so it can be
// found as written.
import { PDFContext, PDFDict, PDFName, PDFNumber, PDFObjectParser, PDFRef, PDFStream } from 'pdf-lib';

/** What an encryption dictionary allows: its permission flags (P) and revision (R), when it has them. */
export interface Encryption {
  permissions: number | undefined;
  revision: number | undefined;
}

const latin1 = new TextDecoder('latin1');
const TAIL = 2048;
// white space, and the end of a dictionary or stream before an object
const DELIMITERS = new Set([0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20, 0x3e]);

/** The offset of the file's last cross-reference section, as its last `startxref` says. */
export function lastXrefOffset(bytes: Uint8Array): number | undefined {
  const tail = latin1.decode(bytes.subarray(Math.max(0, bytes.length - TAIL)));
  const found = [...tail.matchAll(/startxref\s+(\d+)/g)].at(-1);
  const offset = found === undefined ? Number.NaN : Number(found[1]);
  return Number.isSafeInteger(offset) && offset < bytes.length ? offset : undefined;
}

function parseDict(bytes: Uint8Array, at: number): PDFDict | undefined {
  try {
    const object = PDFObjectParser.forBytes(bytes.subarray(at), PDFContext.create()).parseObject();
    // a cross-reference stream's dictionary is the trailer
    return object instanceof PDFStream ? object.dict : object instanceof PDFDict ? object : undefined;
  } catch {
    return undefined;
  }
}

/** Where the ASCII text first occurs in the bytes from `from` on; -1 when it does not. */
function indexOfText(bytes: Uint8Array, text: string, from: number): number {
  const first = text.charCodeAt(0);
  for (let at = bytes.indexOf(first, from); at >= 0; at = bytes.indexOf(first, at + 1)) {
    if (textAt(bytes, text, at)) return at;
  }
  return -1;
}

/** The dictionary of the last trailer: after a cross-reference table, or that of a cross-reference stream. */
function lastTrailer(bytes: Uint8Array): PDFDict | undefined {
  const offset = lastXrefOffset(bytes);
  if (offset === undefined) return undefined;
  const start = latin1.decode(bytes.subarray(offset, offset + 64));
  if (start.startsWith('xref')) {
    const trailer = indexOfText(bytes, 'trailer', offset);
    return trailer < 0 ? undefined : parseDict(bytes, trailer + 'trailer'.length);
  }
  const head = /^\s*\d+\s+\d+\s+obj\b/.exec(start);
  return head === null ? undefined : parseDict(bytes, offset + head[0].length);
}

/** Whether the ASCII text is written in the bytes at `at`. */
function textAt(bytes: Uint8Array, text: string, at: number): boolean {
  for (let i = 0; i < text.length; i++) if (bytes[at + i] !== text.charCodeAt(i)) return false;
  return true;
}

/** The object as last written in the file, as `n g obj`. */
function written(bytes: Uint8Array, ref: PDFRef): PDFDict | undefined {
  const header = `${ref.objectNumber} ${ref.generationNumber} obj`;
  const first = header.charCodeAt(0);
  for (let at = bytes.lastIndexOf(first); at >= 0; at = at === 0 ? -1 : bytes.lastIndexOf(first, at - 1)) {
    // "12 0 obj" is not the end of "112 0 obj"
    const before = at === 0 ? undefined : bytes[at - 1];
    const delimited = before === undefined || DELIMITERS.has(before);
    if (delimited && textAt(bytes, header, at)) return parseDict(bytes, at + header.length);
  }
  return undefined;
}

function number(dict: PDFDict, key: string): number | undefined {
  const value = dict.get(PDFName.of(key));
  return value instanceof PDFNumber ? value.asNumber() : undefined;
}

/**
 * The encryption the file's last trailer names; undefined when it names none, or when its encryption dictionary
 * cannot be read as written (the file is then for a full parse to judge).
 */
export function trailerEncryption(bytes: Uint8Array): Encryption | undefined {
  const entry = lastTrailer(bytes)?.get(PDFName.of('Encrypt'));
  const dict = entry instanceof PDFRef ? written(bytes, entry) : entry instanceof PDFDict ? entry : undefined;
  if (dict === undefined) return undefined;
  // A value held by reference is for the full parse to look up.
  for (const key of ['P', 'R']) if (dict.get(PDFName.of(key)) instanceof PDFRef) return undefined;
  return { permissions: number(dict, 'P'), revision: number(dict, 'R') };
}
