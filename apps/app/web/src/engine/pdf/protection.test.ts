import { describe, expect, test, vi } from 'vitest';

import fs from 'node:fs';
import path from 'node:path';

import { REALWORLD, realworldProfile } from '../testing/corpus';
import { dataUrl, fixture, magick, pdftoppm, pdftotext, pypdfFields, qpdfCheck } from '../testing/fixtures';
import type { FixtureName } from '../testing/fixtures';
import { decrypted, qpdfLock, showEncryption } from '../testing/qpdf-lock';
import { applyFieldEdits, listFormFields } from './fields';
import { fillByNearbyLabels, fillPdfForm } from './fill';
import { makeFillable } from './fillable';
import { ENCRYPTED_PDF_ERROR } from './load';
import { DAMAGED_PDF_ERROR } from './open-errors';
import { FILL_FORBIDDEN_ERROR, PASSWORD_ERROR, RELOCK_ERROR, fillingAllowed } from './protection';
import type { PdfLock } from './protection';
import { ENCRYPTED_STAMP_ERROR, stampPages } from './stamp';

// Fixtures are written and results read by outside programs (python, qpdf, poppler): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

const person = { full_name: 'Ada Lovelace', date_of_birth: '12/10/1815', nationality: 'British' };

const fillable: FixtureName[] = [
  'protected-aes256',
  'protected-aes128',
  'protected-rc4',
  'protected-rc4-40',
  'protected-annotate',
];

describe('a form encrypted with an empty user password', () => {
  test.each(fillable)('%s is filled, and the copy keeps its encryption and permissions', async (name) => {
    const original = fixture(name);
    const lock = qpdfLock();
    const got = await fillPdfForm(original, person, lock);
    expect(got.filled).toBe(3);
    expect(showEncryption(got.data)).toBe(showEncryption(original));
    // the original's keys, not new ones: its owner password still opens the copy as the owner
    expect(showEncryption(got.data, 'owner-secret')).toContain('Supplied password is owner password');
    qpdfCheck(got.data);
    expect(pypdfFields(decrypted(got.data))).toMatchObject({ full_name: 'Ada Lovelace', nationality: 'British' });
    expect(pdftotext(got.data)).toContain('Ada Lovelace');
    expect(lock.calls).toEqual(['unlock', 'relock']);
  });

  test('every operation that writes keeps the protection; reading needs no permission to fill', async () => {
    const original = fixture('protected-aes256');
    const lock = qpdfLock();
    const edited = await applyFieldEdits(original, { full_name: 'Grace Hopper', agree: 'Yes' }, lock);
    const stamped = await stampPages(
      edited,
      { '0': dataUrl('image/png', magick(['-size', '612x792', 'xc:none'])) },
      lock,
    );
    const nearby = await fillByNearbyLabels(original, person, lock);
    const made = await makeFillable(
      original,
      [
        {
          name: 'Passport',
          ontology_key: 'passport_no',
          kind: 'Text',
          rect: { page: 0, x: 300, y: 100, w: 150, h: 20 },
        },
      ],
      { passport_no: 'P123' },
      lock,
    );
    for (const out of [edited, stamped, nearby.data, made.data]) {
      expect(showEncryption(out)).toBe(showEncryption(original));
      qpdfCheck(out);
    }
    expect(pypdfFields(decrypted(edited))).toMatchObject({ full_name: 'Grace Hopper' });
    // the signed copy shows the values drawn into the page
    expect(pdftotext(stamped)).toContain('Grace Hopper');
    expect(pypdfFields(decrypted(made.data))).toMatchObject({ passport_no: 'P123' });
    expect((await listFormFields(edited, lock)).find((f) => f.name === 'agree')?.value).toBe('Yes');
    expect((await listFormFields(fixture('protected-no-fill'), lock)).map((f) => f.name)).toContain('full_name');
  });

  test.each([
    [
      'forms nor annotations allowed (revision 6)',
      'protected-no-fill' as const,
      FILL_FORBIDDEN_ERROR,
      FILL_FORBIDDEN_ERROR,
    ],
    [
      'forms nor annotations allowed (revision 2)',
      'protected-no-fill-40' as const,
      FILL_FORBIDDEN_ERROR,
      FILL_FORBIDDEN_ERROR,
    ],
    ['a user password', 'protected-password' as const, PASSWORD_ERROR, ENCRYPTED_STAMP_ERROR],
  ])('with %s it is refused in plain words and nothing is written', async (_, name, fillText, stampText) => {
    const lock = qpdfLock();
    await expect(fillPdfForm(fixture(name), person, lock)).rejects.toThrow(fillText);
    await expect(applyFieldEdits(fixture(name), { full_name: 'A' }, lock)).rejects.toThrow(fillText);
    await expect(stampPages(fixture(name), {}, lock)).rejects.toThrow(stampText);
    expect(lock.calls).not.toContain('relock');
  });

  test('the exact texts', () => {
    expect(PASSWORD_ERROR).toBe("This PDF is protected with a password, so it can't be filled here.");
    expect(FILL_FORBIDDEN_ERROR).toBe("This PDF's owner does not allow filling it in.");
  });

  test('without a lock an encrypted form is refused; with a failing lock nothing half-done comes back', async () => {
    await expect(fillPdfForm(fixture('protected-aes256'), person)).rejects.toThrow(ENCRYPTED_PDF_ERROR);
    await expect(stampPages(fixture('protected-aes256'), {})).rejects.toThrow(ENCRYPTED_STAMP_ERROR);
    const quiet = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      const broken: PdfLock = {
        unlock: async () => Promise.reject(new Error('qpdf: file is damaged')),
        relock: async () => new Uint8Array(),
      };
      await expect(fillPdfForm(fixture('protected-aes256'), person, broken)).rejects.toThrow(DAMAGED_PDF_ERROR);
      const refusing: PdfLock = { ...qpdfLock(), relock: async () => Promise.reject(new Error('write failed')) };
      await expect(fillPdfForm(fixture('protected-aes256'), person, refusing)).rejects.toThrow(RELOCK_ERROR);
    } finally {
      quiet.mockRestore();
    }
  });

  test('an unencrypted form never reaches the lock', async () => {
    const lock = qpdfLock();
    await fillPdfForm(fixture('acroform'), person, lock);
    await stampPages(fixture('acroform'), {}, lock);
    await listFormFields(fixture('acroform'), lock);
    expect(lock.calls).toEqual([]);
  });

  test('a stamp on a protected form is visible in poppler, which decrypts it itself', async () => {
    const red = dataUrl(
      'image/png',
      magick(['-size', '612x792', 'xc:none', '-fill', 'red', '-draw', 'rectangle 0,0 100,100']),
    );
    const out = await stampPages(fixture('protected-rc4'), { '0': red }, qpdfLock());
    expect(pdftoppm(out).at(50, 50)).toEqual([255, 0, 0]);
  });
});

describe('real forms protected by their owners', () => {
  test.each([
    ['i90_replace_green_card.pdf', 'form1[0].#subform[0].P1_Line3b_GivenName[0]'],
    ['ar11_change_of_address.pdf', 'form1[0].#subform[0].S1_GivenName[0]'],
  ])('%s is filled and signed, and both copies keep its encryption', async (file, givenName) => {
    const original = new Uint8Array(fs.readFileSync(path.join(REALWORLD, file)));
    const lock = qpdfLock();
    const filled = await fillPdfForm(original, realworldProfile(), lock);
    const signed = await stampPages(
      filled.data,
      { '0': dataUrl('image/png', magick(['-size', '612x792', 'xc:none'])) },
      lock,
    );
    for (const out of [filled.data, signed]) {
      expect(showEncryption(out)).toBe(showEncryption(original));
      qpdfCheck(out);
    }
    expect(pypdfFields(decrypted(filled.data))[givenName]).toBe('Priya');
    expect(pdftotext(signed)).toContain('Priya');
  });
});

describe('fillingAllowed', () => {
  test.each([
    // flags as qpdf writes them for the fixtures, and what the format says of them
    [-44, 6, true], // forms only (bit 9)
    [-12, 6, true], // annotations and forms
    [-260, 6, true], // annotations (bit 6) without bit 9: filling is part of annotating
    [-1324, 6, false], // nothing may be modified
    [-12, 2, true], // revision 2: bit 6 alone decides
    [-44, 2, false], // bit 9 means nothing before revision 3
    [-1036, 4, true], // a real immigration form
    [undefined, undefined, true],
  ])('P %s, R %s → %s', (p, r, allowed) => {
    expect(fillingAllowed(p, r)).toBe(allowed);
  });
});
