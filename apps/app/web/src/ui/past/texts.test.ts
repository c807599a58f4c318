import { describe, expect, it } from 'vitest';
import type { SavedFormSummary } from '../commands';
import { redownloadedText, redownloadName, signedText, summaryLine } from './texts';

const form = (name: string): SavedFormSummary => ({
  instance_id: 'brought:p1:abc',
  name,
  version_no: 3,
  saves: 4,
  created_at: 1_700_000_000,
  fields_filled: 7,
  fields_total: 9,
  signed: false,
});

describe('redownloadName', () => {
  it.each([
    ['w9.pdf', 'w9-filled'],
    ['form.final.pdf', 'form.final-filled'],
    ['.pdf', 'form-filled'],
    ['', 'form-filled'],
    ['no extension', 'no extension-filled'],
    ['ends in a dot.', 'ends in a dot.-filled'],
    ['archive.tar.gz', 'archive.tar-filled'],
  ])('%s → %s', (name, expected) => {
    expect(redownloadName(name)).toBe(expected);
  });
});

describe('texts of a saved form', () => {
  it('signing shows the first 12 characters of the digest and an ellipsis', () => {
    const hash = 'abcdef0123456789'.repeat(4);
    expect(signedText(form('w9.pdf'), { version_no: 3, signer_public: '00'.repeat(32), doc_hash: hash })).toBe(
      'Signed “w9.pdf” v3 · doc abcdef012345… (on-device Ed25519).',
    );
  });

  it('the card line names version, saves, fields and the time', () => {
    expect(summaryLine(form('w9.pdf'), (t) => `at ${t}`)).toBe('v3 · 4 save(s) · filled 7/9 field(s) · at 1700000000');
  });
});

describe('a re-downloaded copy says where it went', () => {
  it.each([
    [
      { path: '/home/u/Desktop/w9-filled (1).pdf' },
      'Re-downloaded “w9.pdf” (version 3) — saved to your Desktop as w9-filled (1).pdf.',
    ],
    [
      { path: '/home/u/Documents/w9-filled.pdf' },
      'Re-downloaded “w9.pdf” (version 3) — saved as /home/u/Documents/w9-filled.pdf.',
    ],
    [
      { downloaded: 'w9-filled.pdf' },
      'Re-downloaded “w9.pdf” (version 3) — downloaded to your Downloads folder as w9-filled.pdf (numbered if that name was taken).',
    ],
  ])('%j', (saved, text) => {
    expect(redownloadedText(form('w9.pdf'), saved)).toBe(text);
  });
});
