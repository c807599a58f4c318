import { beforeEach, describe, expect, test, vi } from 'vitest';

import * as pdfjsModule from '../pdfjs';
import { fixture } from '../testing/fixtures';
import { qpdfLock } from '../testing/qpdf-lock';
import { openFormView, renderFormPage } from './form-view';
import type { PdfCanvas } from './render';

vi.mock('../pdfjs', async (original) => {
  const real = await original<typeof import('../pdfjs')>();
  return { ...real, openPdfJs: vi.fn(real.openPdfJs) };
});

vi.setConfig({ testTimeout: 60_000 });

const noCanvas = (): PdfCanvas => ({ width: 0, height: 0, getContext: () => null });
const opened = vi.mocked(pdfjsModule.openPdfJs);

beforeEach(() => {
  opened.mockClear();
});

describe('one open form for the view', () => {
  test('page turns and zooms on a 50-page form parse it once, each page as a drawing of its own shows it', async () => {
    const bytes = fixture('long-form');
    // [page, fit width]: forward, a zoom, back to the first and to the last
    const steps: Array<[number, number | undefined]> = [
      [0, 720],
      [1, 720],
      [1, 1080],
      [0, undefined],
      [49, 720],
    ];
    // each page drawn from a document opened for it alone
    const alone = [];
    for (const [page, fit] of steps) alone.push(await renderFormPage(bytes, page, noCanvas(), 1.3, fit));
    opened.mockClear();
    const view = openFormView(bytes);
    try {
      for (const [i, [page, fit]] of steps.entries()) {
        const canvas = noCanvas();
        const got = await view.renderPage(page, canvas, 1.3, fit);
        expect(got.numPages).toBe(50);
        expect(got.fields.map((f) => f.name)).toEqual([1, 2, 3, 4].map((n) => `p${page + 1}_a${n}`));
        expect(got.fields[0]?.value).toBe(`Sample ${page + 1}.1`);
        expect(canvas.width).toBe(Math.floor(fit ?? 612 * 1.3));
        expect(got).toEqual(alone[i]);
      }
    } finally {
      await view.close();
    }
    expect(opened).toHaveBeenCalledTimes(1);
  });

  test('a protected form is unlocked and opened once for all its drawings', async () => {
    const lock = qpdfLock();
    const plain = await renderFormPage(fixture('live-view'), 0, noCanvas(), 1.3, 720);
    opened.mockClear();
    const view = openFormView(fixture('live-view-protected'), lock);
    const destroyed = async (n: number) =>
      (await (opened.mock.results[n]?.value as ReturnType<typeof pdfjsModule.openPdfJs>)).loadingTask.destroyed;
    try {
      for (const fit of [720, 800, 500]) {
        const got = await view.renderPage(0, noCanvas(), 1.3, fit);
        expect(got.fields.map((f) => [f.name, f.kind, f.value])).toEqual(
          plain.fields.map((f) => [f.name, f.kind, f.value]),
        );
      }
      // the document as given, drawn while the fields were read, is let go once its plain copy is drawn from
      expect(opened).toHaveBeenCalledTimes(2);
      expect([await destroyed(0), await destroyed(1)]).toEqual([true, false]);
    } finally {
      await view.close();
    }
    expect(lock.calls).toEqual(['unlock']);
    expect(await destroyed(1)).toBe(true);
  });

  test.each([
    ['a newer drawing', async (view: ReturnType<typeof openFormView>) => view.renderPage(1, noCanvas())],
    ['closing the view', async (view: ReturnType<typeof openFormView>) => view.close()],
  ])('a drawing overtaken by %s rejects', async (_, overtake) => {
    const view = openFormView(fixture('long-form'));
    const first = view.renderPage(0, noCanvas());
    const next = overtake(view);
    await expect(first).rejects.toThrow();
    await next;
    await view.close();
  });

  test('after closing, a drawing rejects', async () => {
    const view = openFormView(fixture('long-form'));
    await view.renderPage(0, noCanvas());
    await view.close();
    await expect(view.renderPage(1, noCanvas())).rejects.toThrow('no longer shown');
  });

  test('a document that does not open rejects each drawing in plain words', async () => {
    const view = openFormView(new TextEncoder().encode('not a pdf'));
    await expect(view.renderPage(0, noCanvas())).rejects.toThrow(/PDF/);
    await view.close();
  });
});
