import { describe, expect, test, vi } from 'vitest';

import { fixture, magick } from '../testing/fixtures';
import { applyFieldEdits, listFormFields } from './fields';
import { fillByNearbyLabels, fillPdfForm } from './fill';
import { makeFillable } from './fillable';
import { loadPdf } from './load';
import { DAMAGED_PDF_ERROR, NOT_A_PDF_ERROR } from './open-errors';
import { stampPages } from './stamp';

vi.setConfig({ testTimeout: 60_000 });

const text = (s: string) => new TextEncoder().encode(s);
// A PDF header and nothing a reader can use: the parser takes it without complaint.
const headerOnly = text('%PDF-1.7\ngarbage garbage\n%%EOF\n');
// A catalog that names no page tree.
const noPages = text('%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n');

const operations: [string, (b: Uint8Array) => Promise<unknown>][] = [
  ['listFormFields', (b) => listFormFields(b)],
  ['applyFieldEdits', (b) => applyFieldEdits(b, { full_name: 'A' })],
  ['fillPdfForm', (b) => fillPdfForm(b, { full_name: 'A' })],
  ['fillByNearbyLabels', (b) => fillByNearbyLabels(b, { full_name: 'A' })],
  ['makeFillable', (b) => makeFillable(b, [], { full_name: 'A' })],
  ['stampPages', (b) => stampPages(b, {})],
];

describe('loadPdf', () => {
  test.each(operations)('%s refuses a file that cannot be opened in plain words', async (_, op) => {
    const refusals = await Promise.all(
      [
        headerOnly,
        noPages,
        fixture('truncated'),
        text('hello'),
        new Uint8Array(0),
        magick(['-size', '8x8', 'xc:red']),
      ].map(async (bytes) =>
        op(bytes).then(
          () => 'opened',
          (err: Error) => err.message,
        ),
      ),
    );
    expect(refusals).toEqual([
      DAMAGED_PDF_ERROR,
      DAMAGED_PDF_ERROR,
      DAMAGED_PDF_ERROR,
      NOT_A_PDF_ERROR,
      NOT_A_PDF_ERROR,
      NOT_A_PDF_ERROR,
    ]);
  });

  test("the library's words go to the log, never into the sentence; a sound form loads", async () => {
    const log = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      await expect(loadPdf(text('hello'))).rejects.toThrow(NOT_A_PDF_ERROR);
      expect(log.mock.calls.flat().join(' ')).toMatch(/No PDF header found/);
    } finally {
      log.mockRestore();
    }
    expect(NOT_A_PDF_ERROR).not.toMatch(/load|ignoreEncryption|Error:|`/);
    expect((await loadPdf(fixture('acroform'))).getPageCount()).toBeGreaterThan(0);
  });
});
