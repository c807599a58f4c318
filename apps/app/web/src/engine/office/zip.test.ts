import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { fillOfficeForm } from './index';
import { PROFILE } from './testdata';
import { officeFixture, readDocx, zipListing } from '../testing/office-fixtures';
import { crc32 } from './zip';

/** Python's zipfile checks every part's checksum: null when all hold, else the first bad part. */
function badPart(bytes: Uint8Array): string | null {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-zip-')), 'out.zip');
  fs.writeFileSync(file, bytes);
  const out = execFileSync(
    '/usr/bin/python3',
    ['-c', 'import json, sys, zipfile; print(json.dumps(zipfile.ZipFile(sys.argv[1]).testzip()))', file],
    { encoding: 'utf8' },
  );
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  return JSON.parse(out) as string | null;
}

describe('a file zipped as a stream (sizes in data descriptors, some parts stored)', () => {
  const input = officeFixture('streamed.docx');
  const result = fillOfficeForm(input, 'docx', PROFILE);

  it('keeps every part it does not write, stored ones stored, and checks out whole', () => {
    expect(result.filled).toBe(6);
    const before = unzipSync(input);
    const after = unzipSync(result.data);
    expect(Object.keys(after)).toEqual(Object.keys(before));
    for (const name of Object.keys(before))
      if (name !== 'word/document.xml') expect(after[name], name).toEqual(before[name]);
    const stored = (listing: Array<[string, number, number]>) =>
      listing.filter(([, packed, size]) => packed === size).map(([name]) => name);
    expect(stored(zipListing(result.data))).toEqual(stored(zipListing(input)));
    expect(stored(zipListing(input))).toContain('docProps/thumbnail.jpeg');
    expect(badPart(result.data)).toBeNull();
  });

  it('reads back filled in python-docx', () => {
    const doc = readDocx(result.data);
    expect(doc.tables[0]![0]).toEqual(['Full name', 'Ada Lovelace']);
    expect(doc.paragraphs).toContain('Passport No.: ________ 007');
  });
});

describe('the checksum of a rebuilt part', () => {
  // Lengths on both sides of the eight-byte steps, and bytes of every value.
  const bytes = Uint8Array.from({ length: 1031 }, (_, i) => (i * 151 + (i >> 3)) & 255);
  it.each([0, 1, 7, 8, 9, 16, 255, 1031])('is the CRC-32 zlib gives, over %i bytes', (length) => {
    const part = bytes.subarray(0, length);
    expect(crc32(part)).toBe(zlib.crc32(part));
  });
});
