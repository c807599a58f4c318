import { describe, expect, test, vi } from 'vitest';

import { fixture } from './testing/fixtures';
import { DAMAGED_PDF_ERROR, NOT_A_PDF_ERROR, PASSWORD_ERROR } from './pdf/open-errors';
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

  test("a file that cannot be opened is refused in plain words; pdf.js's own go to the log", async () => {
    const log = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      const refusal = async (bytes: Uint8Array) =>
        openPdfJs(bytes).then(
          () => 'opened',
          (err: Error) => err.message,
        );
      expect(await refusal(new TextEncoder().encode('not a pdf at all'))).toBe(NOT_A_PDF_ERROR);
      expect(await refusal(new TextEncoder().encode('%PDF-1.7\ngarbage garbage\n%%EOF\n'))).toBe(DAMAGED_PDF_ERROR);
      expect(await refusal(fixture('protected-password'))).toBe(PASSWORD_ERROR);
      expect(log.mock.calls.flat().join(' ')).toMatch(/Invalid PDF/);
    } finally {
      log.mockRestore();
    }
    // an owner-restricted document opens without asking, as in any reader
    expect(await withPdfJs(fixture('protected-aes256'), async (doc) => doc.numPages)).toBe(1);
  });
});
