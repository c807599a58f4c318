import { beforeEach, describe, expect, test, vi } from 'vitest';

import * as pdfjsModule from '../pdfjs';
import { fixture } from '../testing/fixtures';
import { openPageView } from './page-view';
import type { PdfCanvas } from './render';
import { renderPage } from './render';

vi.mock('../pdfjs', async (original) => {
  const real = await original<typeof import('../pdfjs')>();
  return { ...real, openPdfJs: vi.fn(real.openPdfJs) };
});

vi.setConfig({ testTimeout: 60_000 });

// Node has no canvas: a canvas without a 2D context is sized and left undrawn.
const noCanvas = (): PdfCanvas => ({ width: 0, height: 0, getContext: () => null });
const opened = vi.mocked(pdfjsModule.openPdfJs);
type Opened = ReturnType<typeof pdfjsModule.openPdfJs>;
const destroyed = async (n: number) => (await (opened.mock.results[n]?.value as Opened)).loadingTask.destroyed;

beforeEach(() => {
  opened.mockClear();
});

describe('one open document for the sign pad', () => {
  test.each([
    // pages of three sizes (upright, turned, cropped), and back
    ['three-pages', [0, 1, 2, 1, 0], 3],
    // forward, to the last page and back to the first
    ['long-form', [0, 1, 49, 0], 50],
  ] as const)('turns on %s open it once; each page is drawn as if opened alone', async (name, steps, pages) => {
    const bytes = fixture(name);
    const alone = [];
    for (const page of steps) {
      const canvas = noCanvas();
      alone.push({ rendered: await renderPage(bytes, page, canvas, 1.3), size: [canvas.width, canvas.height] });
    }
    opened.mockClear();
    const view = openPageView(bytes);
    try {
      for (const [i, page] of steps.entries()) {
        const canvas = noCanvas();
        const rendered = await view.renderPage(page, canvas, 1.3);
        expect(rendered.numPages).toBe(pages);
        expect({ rendered, size: [canvas.width, canvas.height] }).toEqual(alone[i]);
      }
    } finally {
      await view.close();
    }
    expect(opened).toHaveBeenCalledTimes(1);
    expect(await destroyed(0)).toBe(true);
  });

  test.each([
    ['a newer drawing', async (view: ReturnType<typeof openPageView>) => view.renderPage(1, noCanvas())],
    ['closing the view', async (view: ReturnType<typeof openPageView>) => view.close()],
  ])('a drawing overtaken by %s rejects', async (_, overtake) => {
    const view = openPageView(fixture('long-form'));
    const first = view.renderPage(0, noCanvas());
    const next = overtake(view);
    await expect(first).rejects.toThrow();
    await next;
    await view.close();
  });

  test('after closing, a drawing rejects', async () => {
    const view = openPageView(fixture('long-form'));
    await view.renderPage(0, noCanvas());
    await view.close();
    await expect(view.renderPage(1, noCanvas())).rejects.toThrow('no longer shown');
  });

  test.each([
    ['not a PDF', new TextEncoder().encode('not a pdf'), /PDF/],
    ['a page past the last', undefined, /./],
  ])('%s rejects the drawing', async (_, bytes, message) => {
    const view = openPageView(bytes ?? fixture('three-pages'));
    await expect(view.renderPage(3, noCanvas())).rejects.toThrow(message);
    await view.close();
  });
});
