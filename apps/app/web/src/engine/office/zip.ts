// Reading and writing the zip container of an Office file. fflate inflates, deflates and writes the archive; the
// central directory is walked here because fflate's one-shot unzip trusts the sizes a file declares, so a part
// that lies about its size could expand without bound before any check ran. Parts are inflated in small steps
// and counted, and only the parts the caller reads are inflated at all: the others go into the new archive as
// the compressed bytes they were, which keeps a large embedded image from being inflated and deflated again.
import { deflateSync, Inflate, Zip, type ZipInputFile } from 'fflate';
import { OfficeError } from './errors';

const MiB = 1024 * 1024;
/** Everything one file may expand to. */
export const MAX_EXPANDED_BYTES = 256 * MiB;
/** A part larger than this must not expand more than MAX_PART_RATIO-fold. */
export const RATIO_FREE_BYTES = MiB;
export const MAX_PART_RATIO = 200;
// Deflate expands at most about 1032-fold, so one step can overshoot a limit by at most ~16 MiB.
const INFLATE_STEP = 16 * 1024;

interface Entry {
  readonly name: string;
  readonly method: number;
  /** As declared; what inflates is counted again. */
  readonly size: number;
  readonly crc: number;
  readonly compressedSize: number;
  readonly dataStart: number;
}

export interface ZipArchive {
  /** Part names in the order the file lists them. */
  readonly names: readonly string[];
  has(name: string): boolean;
  /** The part's bytes, inflated on first use; throws when the file's limits are exceeded. */
  read(name: string): Uint8Array;
  /** The part as stored: its compressed bytes, method, declared size and checksum. */
  stored(name: string): { data: Uint8Array; method: number; size: number; crc: number };
}

const damaged = (why: string) => new OfficeError('zip', `The file is not a readable zip archive (${why}).`);

const u16 = (b: Uint8Array, o: number) => b[o]! | (b[o + 1]! << 8);
const u32 = (b: Uint8Array, o: number) => (b[o]! | (b[o + 1]! << 8) | (b[o + 2]! << 16)) + b[o + 3]! * 0x1000000;
const u64 = (b: Uint8Array, o: number) => u32(b, o) + u32(b, o + 4) * 0x100000000;

const EOCD = 0x06054b50;
const EOCD64 = 0x06064b50;
const EOCD64_LOCATOR = 0x07064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const FULL32 = 0xffffffff;

function latin1(bytes: Uint8Array): string {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return s;
}
const utf8Names = new TextDecoder('utf-8');

function findEndRecord(b: Uint8Array): number {
  const last = b.length - 22;
  for (let i = last; i >= 0 && i >= last - 0xffff; i--) {
    if (u32(b, i) === EOCD) return i;
  }
  // A zip begins with a part's header; without its end record it was cut short.
  if (b.length >= 4 && u32(b, 0) === LOCAL) throw damaged('it is truncated');
  throw new OfficeError('zip', 'The file is not a zip archive.');
}

function readDirectory(b: Uint8Array): Entry[] {
  const end = findEndRecord(b);
  let count = u16(b, end + 10);
  let dirSize = u32(b, end + 12);
  let dirStart = u32(b, end + 16);
  if (u16(b, end + 4) !== 0 || u16(b, end + 6) !== 0) throw damaged('it spans several disks');
  if (count === 0xffff || dirSize === FULL32 || dirStart === FULL32) {
    const locator = end - 20;
    if (locator < 0 || u32(b, locator) !== EOCD64_LOCATOR) throw damaged('its zip64 end record is missing');
    const end64 = u64(b, locator + 8);
    if (end64 + 56 > locator || u32(b, end64) !== EOCD64) throw damaged('its zip64 end record is damaged');
    count = u64(b, end64 + 32);
    dirSize = u64(b, end64 + 40);
    dirStart = u64(b, end64 + 48);
  }
  if (dirStart + dirSize > b.length) throw damaged('it is truncated');

  const entries: Entry[] = [];
  let pos = dirStart;
  for (let i = 0; i < count; i++) {
    if (pos + 46 > b.length || u32(b, pos) !== CENTRAL) throw damaged('its directory is damaged');
    const flags = u16(b, pos + 8);
    const method = u16(b, pos + 10);
    const crc = u32(b, pos + 16);
    let compressedSize = u32(b, pos + 20);
    let size = u32(b, pos + 24);
    const nameLength = u16(b, pos + 28);
    const extraLength = u16(b, pos + 30);
    const commentLength = u16(b, pos + 32);
    let localStart = u32(b, pos + 42);
    const nameEnd = pos + 46 + nameLength;
    const extraEnd = nameEnd + extraLength;
    if (extraEnd + commentLength > b.length) throw damaged('its directory is damaged');
    const nameBytes = b.subarray(pos + 46, nameEnd);
    const name = flags & 0x800 ? utf8Names.decode(nameBytes) : latin1(nameBytes);
    if (size === FULL32 || compressedSize === FULL32 || localStart === FULL32) {
      // The zip64 extra field holds, in this order, only the values that overflowed.
      for (let x = nameEnd; x + 4 <= extraEnd; x += 4 + u16(b, x + 2)) {
        if (u16(b, x) !== 0x0001) continue;
        let at = x + 4;
        const next = () => {
          if (at + 8 > extraEnd) throw damaged(`the zip64 sizes of ${name} are damaged`);
          const value = u64(b, at);
          at += 8;
          return value;
        };
        if (size === FULL32) size = next();
        if (compressedSize === FULL32) compressedSize = next();
        if (localStart === FULL32) localStart = next();
        break;
      }
    }
    if (flags & 0x1) throw new OfficeError('zip', `The file is encrypted (part ${name}).`);
    if (method !== 0 && method !== 8) throw damaged(`part ${name} uses compression method ${method}`);
    if (localStart + 30 > b.length || u32(b, localStart) !== LOCAL) throw damaged(`the header of ${name} is missing`);
    const dataStart = localStart + 30 + u16(b, localStart + 26) + u16(b, localStart + 28);
    if (dataStart + compressedSize > b.length) throw damaged('it is truncated');
    checkPartSize(name, size, compressedSize);
    entries.push({ name, method, size, crc, compressedSize, dataStart });
    pos = extraEnd + commentLength;
  }
  return entries;
}

function partLimit(compressedSize: number): number {
  return Math.max(RATIO_FREE_BYTES, compressedSize * MAX_PART_RATIO);
}

function checkPartSize(name: string, size: number, compressedSize: number): void {
  if (size > partLimit(compressedSize)) {
    throw new OfficeError(
      'zip-limit',
      `The part ${name} expands more than ${MAX_PART_RATIO}-fold beyond 1 MiB; the file is refused as a zip bomb.`,
    );
  }
}

const tooLarge = () =>
  new OfficeError('zip-limit', 'The file expands to more than 256 MiB when unzipped; it is refused as a zip bomb.');

function inflateCapped(name: string, data: Uint8Array, limit: number, total: number): Uint8Array {
  const chunks: Uint8Array[] = [];
  let size = 0;
  const inflater = new Inflate((chunk) => {
    size += chunk.length;
    if (size > limit) checkPartSize(name, size, data.length);
    if (total + size > MAX_EXPANDED_BYTES) throw tooLarge();
    chunks.push(chunk);
  });
  try {
    for (let at = 0; at < data.length; at += INFLATE_STEP) {
      const end = Math.min(at + INFLATE_STEP, data.length);
      inflater.push(data.subarray(at, end), end === data.length);
    }
    if (data.length === 0) inflater.push(new Uint8Array(0), true);
  } catch (e) {
    if (e instanceof OfficeError) throw e;
    throw damaged(`part ${name} does not inflate: ${e instanceof Error ? e.message : String(e)}`);
  }
  if (chunks.length === 1) return chunks[0]!;
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

export function readZip(input: Uint8Array | ArrayBuffer): ZipArchive {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const entries = new Map<string, Entry>();
  const names: string[] = [];
  let declared = 0;
  for (const entry of readDirectory(bytes)) {
    if (!entries.has(entry.name)) names.push(entry.name);
    entries.set(entry.name, entry);
    declared += entry.size;
  }
  if (declared > MAX_EXPANDED_BYTES) throw tooLarge();
  const inflated = new Map<string, Uint8Array>();
  let total = 0;
  const entryOf = (name: string) => {
    const entry = entries.get(name);
    if (!entry) throw new OfficeError('zip', `The file has no part ${name}.`);
    return entry;
  };
  const dataOf = (entry: Entry) => bytes.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
  return {
    names,
    has: (name) => entries.has(name),
    stored(name) {
      const entry = entryOf(name);
      return { data: dataOf(entry), method: entry.method, size: entry.size, crc: entry.crc };
    },
    read(name) {
      const done = inflated.get(name);
      if (done) return done;
      const entry = entryOf(name);
      const data = dataOf(entry);
      let part: Uint8Array;
      if (entry.method === 0) {
        if (total + data.length > MAX_EXPANDED_BYTES) throw tooLarge();
        part = data;
      } else {
        part = inflateCapped(name, data, partLimit(data.length), total);
      }
      total += part.length;
      inflated.set(name, part);
      return part;
    },
  };
}

// The CRC-32 of zip files, eight bytes a step: a rebuilt part is checked in a fraction of the time a byte at a
// time takes. Table k holds what a byte contributes k bytes before the end of a step.
const CRC_TABLES = ((): Int32Array => {
  const tables = new Int32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c;
  }
  for (let n = 0; n < 256; n++) {
    let c = tables[n]!;
    for (let k = 1; k < 8; k++) {
      c = tables[c & 255]! ^ (c >>> 8);
      tables[k * 256 + n] = c;
    }
  }
  return tables;
})();

export function crc32(bytes: Uint8Array): number {
  const t = CRC_TABLES;
  const n = bytes.length;
  const steps = n - (n & 7);
  let c = -1;
  let i = 0;
  for (; i < steps; i += 8) {
    const x = c ^ (bytes[i]! | (bytes[i + 1]! << 8) | (bytes[i + 2]! << 16) | (bytes[i + 3]! << 24));
    c =
      t[1792 + (x & 255)]! ^
      t[1536 + ((x >>> 8) & 255)]! ^
      t[1280 + ((x >>> 16) & 255)]! ^
      t[1024 + (x >>> 24)]! ^
      t[768 + bytes[i + 4]!]! ^
      t[512 + bytes[i + 5]!]! ^
      t[256 + bytes[i + 6]!]! ^
      t[bytes[i + 7]!]!;
  }
  for (; i < n; i++) c = t[(c ^ bytes[i]!) & 255]! ^ (c >>> 8);
  return ~c >>> 0;
}

/**
 * Zips every part again in its original order: the rebuilt parts in `replaced` deflated at the default level,
 * the parts in `removed` left out, every other part as it was stored.
 */
export function writeZip(
  archive: ZipArchive,
  replaced: ReadonlyMap<string, Uint8Array>,
  removed: ReadonlySet<string> = new Set(),
): Uint8Array {
  const chunks: Uint8Array[] = [];
  let failure: Error | null = null;
  const zip = new Zip((error, chunk) => {
    if (error) failure ??= error;
    else chunks.push(chunk);
  });
  for (const name of archive.names) {
    if (removed.has(name)) continue;
    const rebuilt = replaced.get(name);
    if (rebuilt) {
      // Deflated in one call: given whole, fflate's one-shot deflate is faster than its stream.
      const part: ZipInputFile = { filename: name, size: rebuilt.length, crc: crc32(rebuilt), compression: 8 };
      zip.add(part);
      part.ondata!(null, deflateSync(rebuilt), true);
    } else {
      const { data, method, size, crc } = archive.stored(name);
      const part: ZipInputFile = { filename: name, size, crc, compression: method };
      zip.add(part);
      part.ondata!(null, data, true);
    }
  }
  zip.end();
  if (failure) throw failure;
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}
