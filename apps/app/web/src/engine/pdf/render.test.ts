import { describe, expect, test, vi } from 'vitest';

import { fixture } from '../testing/fixtures';
import type { PdfCanvas, WidgetAnnotation } from './render';
import { pageTextItems, pageWidget, renderFormPage, renderPage } from './render';

// Fixtures are written and results read by outside programs (python, poppler, LibreOffice): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

// Node has no canvas: a canvas without a 2D context is sized and left undrawn, widgets are still read.
const noCanvas = (): PdfCanvas => ({ width: 0, height: 0, getContext: () => null });

describe('renderFormPage', () => {
  test.each([
    ['fit width 2000 clamps to 2.5', 2000, 1.3, 612 * 2.5],
    ['fit width 100 clamps to 0.5', 100, 1.3, 612 * 0.5],
    ['fit width 918 gives 1.5', 918, 1.3, 918],
    ['no fit width keeps the scale', undefined, 1.3, 612 * 1.3],
    ['fit width 0 keeps the scale', 0, 2, 612 * 2],
  ])('%s', async (_, fit, scale, width) => {
    const canvas = noCanvas();
    const got = await renderFormPage(fixture('acroform'), 0, canvas, scale, fit);
    expect(got.width).toBeCloseTo(width, 6);
    expect(got.height).toBeCloseTo((792 * width) / 612, 6);
    expect(canvas.width).toBe(Math.floor(width));
    expect(got.numPages).toBe(1);
  });

  test('lists the widgets of every field kind at canvas pixels', async () => {
    const got = await renderFormPage(fixture('acroform'), 0, noCanvas(), 2);
    const byName = (name: string) => got.fields.filter((f) => f.name === name);
    // reportlab's first text box: x 180, y 720, 250 x 20 on a 792-high page
    expect(byName('full_name')).toEqual([
      { name: 'full_name', kind: 'text', value: '', left: 360, top: (792 - 740) * 2, width: 500, height: 40 },
    ]);
    expect(byName('gender').map((f) => [f.kind, f.optionValue])).toEqual([
      ['radio', 'Male'],
      ['radio', 'Female'],
    ]);
    expect(byName('Country')[0]).toMatchObject({ kind: 'dropdown', value: 'Germany', options: ['Germany', 'India', 'Indonesia'] });
    expect(byName('agree')[0]).toMatchObject({ kind: 'check', value: 'Off' });
    expect(byName('print')[0]).toMatchObject({ kind: 'radio' });
  });

  test('a page index outside the document rejects', async () => {
    await expect(renderFormPage(fixture('flat'), 3, noCanvas())).rejects.toThrow();
    await expect(renderPage(fixture('flat'), -1, noCanvas())).rejects.toThrow();
  });
});

describe('pageWidget', () => {
  const widget = (rect: number[], extra: Partial<WidgetAnnotation> = {}): WidgetAnnotation => ({
    subtype: 'Widget',
    fieldName: 'f',
    fieldType: 'Tx',
    rect,
    ...extra,
  });
  const same = (r: number[]) => r;
  test.each([
    ['2 pixels wide and high is listed', widget([10, 10, 12, 12]), true],
    ['1.9 pixels wide is cut', widget([10, 10, 11.9, 30]), false],
    ['1.9 pixels high is cut', widget([10, 10, 30, 11.9]), false],
    ['hidden is cut', widget([0, 0, 50, 50], { hidden: true }), false],
    ['no field name is cut', widget([0, 0, 50, 50], { fieldName: '' }), false],
    ['a link is cut', widget([0, 0, 50, 50], { subtype: 'Link' }), false],
  ])('%s', (_, a, listed) => {
    expect(pageWidget(a, same) !== null).toBe(listed);
  });

  test('a reversed rectangle gives the smaller corner and positive sizes', () => {
    expect(pageWidget(widget([50, 80, 10, 20]), same)).toMatchObject({ left: 10, top: 20, width: 40, height: 60 });
  });

  test('a list value reads as its text', () => {
    expect(pageWidget(widget([0, 0, 9, 9], { fieldType: 'Ch', fieldValue: ['India'] }), same)?.value).toBe('India');
  });
});

test('pageTextItems gives each trimmed text run with its place, page by page', async () => {
  const items = await pageTextItems(fixture('opaque'));
  expect(items[0]).toMatchObject({ page: 0, x: 50, y: 706, s: 'Full name' });
  expect(items.map((i) => i.s)).toContain('Office use only');
  expect(items.every((i) => i.s === i.s.trim() && i.s !== '' && i.h > 0)).toBe(true);
});
