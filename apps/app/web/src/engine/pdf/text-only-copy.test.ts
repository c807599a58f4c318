// The copy that page text is read from gives the very text of the original, run for run.
import { describe, expect, test, vi } from 'vitest';

import { REALWORLD_FORMS, realworldForm } from '../testing/corpus';
import { fixture } from '../testing/fixtures';
import { loadPdf } from './load';
import { pageTextItems } from './render';
import { textOnlyCopy } from './text-only-copy';

vi.setConfig({ testTimeout: 240_000 });

describe('textOnlyCopy', () => {
  test('a page drawn mostly as outlines is read from a copy with the same text', async () => {
    const bytes = fixture('outlined');
    const copy = textOnlyCopy(bytes, await loadPdf(bytes));
    expect(copy).not.toBe(bytes);
    const items = await pageTextItems(bytes);
    expect(items.map((i) => i.s)).toEqual(expect.arrayContaining(['Applicant', 'Emergency contact', 'Name']));
    expect(await pageTextItems(copy)).toEqual(items);
  });

  test('pages of ordinary size are read as they are', async () => {
    const bytes = fixture('parties');
    expect(textOnlyCopy(bytes, await loadPdf(bytes))).toBe(bytes);
  });

  test('on the real forms every page gives the same text, on the pages asked for and on all', async () => {
    const copied: string[] = [];
    for (const file of REALWORLD_FORMS) {
      const bytes = realworldForm(file);
      const doc = await loadPdf(bytes);
      const all = textOnlyCopy(bytes, doc);
      // a form read as it is gives its own text
      if (all === bytes) continue;
      copied.push(file);
      expect(await pageTextItems(all), file).toEqual(await pageTextItems(bytes));
      const last = new Set([doc.getPageCount() - 1]);
      expect(await pageTextItems(textOnlyCopy(bytes, doc, last), last), file).toEqual(await pageTextItems(bytes, last));
    }
    // the passport application draws its field pages as outlines; the bill of sale and the incident report
    // embed whole TrueType fonts
    expect(copied).toEqual(
      expect.arrayContaining([
        'ds11_passport_application.pdf',
        'il_firearm_bill_of_sale.pdf',
        'osha301_incident_report.pdf',
      ]),
    );
  });
});
