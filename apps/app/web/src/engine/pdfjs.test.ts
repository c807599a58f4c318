import { describe, expect, test, vi } from 'vitest';

import { fixture } from './testing/fixtures';
import { openPdfJs, withPdfJs } from './pdfjs';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

describe('pdf.js loader', () => {
  // That the caller's buffer survives a transfer to the worker is checked in the real window (pdf journey).
  test('opens an ArrayBuffer and a Uint8Array alike and reads the widgets', async () => {
    const bytes = fixture('acroform');
    expect(await withPdfJs(bytes.buffer, async (doc) => doc.numPages)).toBe(1);
    const widgets = await withPdfJs(bytes, async (doc) => (await doc.getPage(1)).getAnnotations());
    expect(widgets.filter((a) => a.subtype === 'Widget').map((a) => a.fieldName)).toContain('full_name');
  });

  test('a view over part of a larger buffer is read as just its bytes', async () => {
    const bytes = fixture('flat');
    const big = new Uint8Array(bytes.length + 20);
    big.set(bytes, 10);
    const view = big.subarray(10, 10 + bytes.length);
    expect(await withPdfJs(view, async (doc) => doc.numPages)).toBe(1);
  });

  test('a file that is not a PDF rejects with pdf.js\'s error', async () => {
    await expect(openPdfJs(new TextEncoder().encode('not a pdf at all'))).rejects.toThrow(/Invalid PDF/);
  });
});
