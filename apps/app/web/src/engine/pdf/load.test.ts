import { describe, expect, test, vi } from 'vitest';

import { fixture } from '../testing/fixtures';
import { applyFieldEdits, listFormFields } from './fields';
import { fillByNearbyLabels, fillPdfForm } from './fill';
import { makeFillable } from './fillable';
import { NO_CATALOG_ERROR, NO_PAGES_ERROR, loadPdf } from './load';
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
  test.each(operations)('%s refuses a file without a catalog or page tree in plain words', async (_, op) => {
    await expect(op(headerOnly)).rejects.toThrow(NO_CATALOG_ERROR);
    await expect(op(noPages)).rejects.toThrow(NO_PAGES_ERROR);
  });

  test("the parser's own refusals pass through unchanged, and a sound form loads", async () => {
    await expect(loadPdf(text('hello'))).rejects.toThrow(/No PDF header found/);
    expect((await loadPdf(fixture('acroform'))).getPageCount()).toBeGreaterThan(0);
  });
});
