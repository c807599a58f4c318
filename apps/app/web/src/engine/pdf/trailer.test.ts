// The encryption a file's trailer names, read without parsing the file, agrees with a full parse's reading.
import fs from 'node:fs';
import path from 'node:path';

import { PDFDict, PDFDocument, PDFName, PDFNumber } from 'pdf-lib';
import { describe, expect, test, vi } from 'vitest';

import { REALWORLD } from '../testing/corpus';
import { fixture } from '../testing/fixtures';
import type { FixtureName } from '../testing/fixtures';
import { EncryptedPdfError, loadPdf } from './load';
import { trailerEncryption } from './trailer';

vi.setConfig({ testTimeout: 120_000 });

/** What the whole file, parsed, says of its encryption. */
async function parsedEncryption(bytes: Uint8Array) {
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  if (!doc.isEncrypted) return undefined;
  const dict = doc.context.lookup(doc.context.trailerInfo.Encrypt, PDFDict);
  const number = (key: string) => {
    const value = dict.lookup(PDFName.of(key));
    return value instanceof PDFNumber ? value.asNumber() : undefined;
  };
  return { permissions: number('P'), revision: number('R') };
}

const real = (file: string) => new Uint8Array(fs.readFileSync(path.join(REALWORLD, file)));

const files: Array<[string, () => Uint8Array]> = [
  ...(
    [
      'protected-aes256',
      'protected-aes128',
      'protected-rc4',
      'protected-rc4-40',
      'protected-no-fill',
      'protected-password',
      'encrypted',
      'acroform',
      'libreoffice',
    ] as FixtureName[]
  ).map((name): [string, () => Uint8Array] => [name, () => fixture(name)]),
  // linearized, their trailer a cross-reference stream at the front
  ...['i90_replace_green_card.pdf', 'ar11_change_of_address.pdf', 'osha301_incident_report.pdf'].map(
    (file): [string, () => Uint8Array] => [file, () => real(file)],
  ),
];

describe('trailerEncryption', () => {
  test.each(files)('%s: as the full parse reads it', async (_, bytes) => {
    const file = bytes();
    expect(trailerEncryption(file)).toEqual(await parsedEncryption(file));
  });

  test('the two protected real forms and the protected fixtures are found encrypted', () => {
    for (const [name, bytes] of files.filter(([n]) => n.startsWith('protected') || n.startsWith('i90'))) {
      expect(trailerEncryption(bytes())?.revision, name).toBeGreaterThanOrEqual(2);
    }
  });

  test('an encrypted file is refused before it is parsed whole; a plain one is parsed', async () => {
    const protectedForm = real('i90_replace_green_card.pdf');
    const parsed = await parsedEncryption(protectedForm);
    const load = vi.spyOn(PDFDocument, 'load');
    try {
      const refused = await loadPdf(protectedForm).catch((e: unknown) => e);
      expect(refused).toBeInstanceOf(EncryptedPdfError);
      expect(refused).toMatchObject({ ...parsed });
      expect(load).not.toHaveBeenCalled();
      await loadPdf(fixture('acroform'));
      expect(load).toHaveBeenCalledTimes(1);
    } finally {
      load.mockRestore();
    }
  });

  test('an encryption dictionary that is not written out is left to the full parse', async () => {
    const dangling = new TextEncoder().encode(
      '%PDF-1.7\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Encrypt 9 0 R >>\nstartxref\n9\n%%EOF\n',
    );
    expect(trailerEncryption(dangling)).toBeUndefined();
    expect(await parsedEncryption(dangling)).toBeUndefined();
    expect(trailerEncryption(fixture('truncated'))).toBeUndefined();
  });
});
