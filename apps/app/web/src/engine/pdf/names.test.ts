// Names spelled with #xx escapes in small hex letters (reportlab and qpdf write them so) go back as they came.
import { execFileSync } from 'node:child_process';
import { describe, expect, test, vi } from 'vitest';

import { fixture, pypdfBoxes, pypdfFields, tempPdf } from '../testing/fixtures';
import { applyFieldEdits } from './fields';
import { fillPdfForm } from './fill';
import { loadPdf } from './load';

vi.setConfig({ testTimeout: 60_000 });

/** A one-page document whose catalog lists `names` under /Spellings, each written as given. */
function documentNaming(names: readonly string[]): Uint8Array {
  const objects = [
    `<< /Type /Catalog /Pages 2 0 R /Spellings [ ${names.join(' ')} ] >>`,
    '<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] >>',
  ];
  let out = '%PDF-1.7\n';
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Uint8Array.from(out, (c) => c.charCodeAt(0));
}

/** The catalog's /Spellings as pypdf reads them. */
function spellings(bytes: Uint8Array): string[] {
  const script =
    'import json, sys\nfrom pypdf import PdfReader\n' +
    'print(json.dumps([str(n) for n in PdfReader(sys.argv[1]).trailer["/Root"]["/Spellings"]]))';
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, tempPdf(bytes)], { encoding: 'utf8' }));
}

describe('names with escaped bytes', () => {
  test('every spelling of a name is saved as the same name', async () => {
    const original = documentNaming([
      '/Oui,#20tr#e8s', // small hex letters
      '/#e2#80#98I#e2#80#98', // small, several bytes of one character
      '/#E2#80#98I', // capitals
      '/#e2#80#98I', // the same name in small letters
      '/A#23e2', // a hash sign itself, followed by what looks like an escape
      '/a#2fb#2Fc', // an escaped delimiter, both ways
      '/Caf\u00e9', // a byte outside ASCII written as it is
    ]);
    const read = spellings(original);
    expect(read[2]).toBe(read[3]);
    expect(read[4]).toBe('/A#e2');
    const saved = await (await loadPdf(original)).save();
    expect(spellings(saved)).toEqual(read);
  });

  const operations: [string, (form: Uint8Array) => Promise<Uint8Array>][] = [
    ['a fill', async (form) => (await fillPdfForm(form, { full_name: 'Ada Lovelace' })).data],
    ['an edit', (form) => applyFieldEdits(form, { full_name: 'Ada Lovelace' })],
  ];

  test.each(operations)(
    '%s of another field leaves a radio group whose options hold such bytes as it was',
    async (_, operation) => {
      const form = fixture('accented-radio');
      const out = await operation(form);
      const before = pypdfFields(form);
      const after = pypdfFields(out);
      expect(after.full_name).toBe('Ada Lovelace');
      // pypdf read the escaped byte itself
      expect(before.reply).toMatch(/^\/Oui, tr[^#]+$/);
      expect(after.reply).toBe(before.reply);
      expect(pypdfBoxes(out).map((b) => b.state)).toEqual(pypdfBoxes(form).map((b) => b.state));
    },
  );
});
