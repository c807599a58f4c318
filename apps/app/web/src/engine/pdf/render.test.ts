import { describe, expect, test, vi } from 'vitest';

import { PDFDocument } from 'pdf-lib';

import { dataUrl, fixture, magick, magickPixels, pypdfFields } from '../testing/fixtures';
import { decrypted, qpdfLock } from '../testing/qpdf-lock';
import { applyFieldEdits, listFormFields } from './fields';
import { fillPdfForm } from './fill';
import { renderFormPage } from './form-view';
import type { PdfCanvas, WidgetAnnotation } from './render';
import { pageTextItems, pageWidget, renderPage } from './render';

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
    expect(byName('Country')[0]).toMatchObject({
      kind: 'dropdown',
      value: 'Germany',
      options: ['Germany', 'India', 'Indonesia'],
    });
    expect(byName('agree')[0]).toMatchObject({ kind: 'check', value: 'Off' });
    expect(byName('languages')[0]).toMatchObject({
      kind: 'dropdown',
      value: 'English',
      options: ['English', 'German', 'Hindi'],
    });
    // a push button takes no value: no input over it
    expect(byName('print')).toEqual([]);
  });

  test('a page index outside the document rejects', async () => {
    await expect(renderFormPage(fixture('flat'), 3, noCanvas())).rejects.toThrow();
    await expect(renderPage(fixture('flat'), -1, noCanvas())).rejects.toThrow();
  });
});

describe('renderFormPage reads each widget through its own field', () => {
  const widgetsOf = async (bytes: Uint8Array) => (await renderFormPage(bytes, 0, noCanvas())).fields;

  test('a radio group with an option list: each button gives its export value, and applying it selects that button', async () => {
    // pdf-lib's own groups name their buttons' states "0", "1", … and list the export values beside them.
    const doc = await PDFDocument.create();
    const page = doc.addPage([300, 200]);
    const group = doc.getForm().createRadioGroup('gender');
    group.addOptionToPage('Male', page, { x: 20, y: 100, width: 15, height: 15 });
    group.addOptionToPage('Female', page, { x: 80, y: 100, width: 15, height: 15 });
    group.select('Male');
    const bytes = await doc.save();

    const radios = (await widgetsOf(bytes)).filter((w) => w.name === 'gender');
    expect(radios.map((w) => [w.kind, w.value, w.optionValue])).toEqual([
      ['radio', 'Male', 'Male'],
      ['radio', 'Male', 'Female'],
    ]);
    const out = await applyFieldEdits(bytes, { gender: radios[1]?.optionValue ?? '' });
    // pypdf reads the state name; the second button's state is "1"
    expect(pypdfFields(out).gender).toBe('/1');
    expect((await listFormFields(out)).find((f) => f.name === 'gender')?.value).toBe('Female');
  });

  test('a field name holding ESC is the name edits are applied by', async () => {
    const bytes = fixture('live-view');
    const holder = (await widgetsOf(bytes)).filter((w) => w.kind === 'text' && w.name.startsWith('holder'));
    expect(holder.map((w) => w.name)).toEqual(['holder\u001bname']);
    const out = await applyFieldEdits(bytes, { [holder[0]?.name ?? '']: 'Ada Lovelace' });
    expect(pypdfFields(out)['holder\u001bname']).toBe('Ada Lovelace');
  });

  test('check boxes, dropdowns, radio buttons and push buttons as the form holds them', async () => {
    const widgets = await widgetsOf(fixture('live-view'));
    const byName = (name: string) => widgets.filter((w) => w.name === name);
    // on-state "Ja", set: ticked as listFormFields says
    expect(byName('consent')).toMatchObject([{ kind: 'check', value: 'Yes' }]);
    // export values "DE", "IN" shown as "Germany", "India"; the field holds "IN"
    expect(byName('country_code')).toMatchObject([
      { kind: 'dropdown', value: 'IN', options: ['Germany', 'India'], optionValues: ['DE', 'IN'] },
    ]);
    // states "0" and "1", export values "Male" and "Female" in the group's option list
    expect(byName('sex').map((w) => [w.kind, w.value, w.optionValue])).toEqual([
      ['radio', '', 'Male'],
      ['radio', '', 'Female'],
    ]);
    const chosen = await applyFieldEdits(fixture('live-view'), { sex: byName('sex')[1]?.optionValue ?? '' });
    expect(pypdfFields(chosen).sex).toBe('/1');
    expect(byName('print')).toEqual([]);
    expect(widgets.map((w) => w.name).sort()).toEqual([
      'consent',
      'country_code',
      'holder\u001bname',
      'photo',
      'sex',
      'sex',
    ]);
  });

  // The photo box is 120 x 60 units; a picture is kept at up to 5 pixels a unit (600 x 300).
  const halves = (w: number, h: number) =>
    magick(['-size', `${w}x${h}`, 'xc:none', '-fill', 'red', '-draw', `rectangle 0,0 ${w / 2 - 1},${h - 1}`]);
  test.each([
    // left half red, right half clear: the clear part stays clear
    [
      'a PNG with transparency',
      'image/png',
      halves(40, 20),
      [40, 20],
      [
        [5, 10, [255, 0, 0, 255]],
        [35, 10, [0, 0, 0, 0]],
      ],
    ],
    ['a JPEG', 'image/jpeg', magick(['-size', '30x30', 'xc:blue'], 'jpg'), [30, 30], [[15, 15, [0, 0, 255, 255]]]],
    // a third of its size, the red edge kept red beside the clear half
    [
      'a PNG larger than the box can show',
      'image/png',
      halves(1600, 400),
      [533, 133],
      [
        [5, 60, [255, 0, 0, 255]],
        [265, 60, [255, 0, 0, 255]],
        // two red pixels and a clear one: red, two thirds opaque, not darkened
        [266, 60, [255, 0, 0, 170]],
        [267, 60, [0, 0, 0, 0]],
      ],
    ],
  ] as const)(
    'an image value filled into a text field gives its picture: %s',
    async (_, type, image, size, samples) => {
      const filled = await fillPdfForm(fixture('live-view'), { photo: dataUrl(type, image) });
      const [photo] = (await widgetsOf(filled.data)).filter((w) => w.name === 'photo');
      expect(photo).toMatchObject({ kind: 'text', value: '' });
      const src = photo?.image ?? '';
      expect(src.startsWith(`data:${type};base64,`)).toBe(true);
      const shown = magickPixels(Buffer.from(src.slice(src.indexOf(',') + 1), 'base64'));
      expect([shown.width, shown.height]).toEqual(size);
      for (const [x, y, rgba] of samples) {
        shown.at(x, y).forEach((v, i) => expect(Math.abs(v - (rgba[i] ?? 0))).toBeLessThan(8));
      }
    },
  );

  test('a text field with text, or without a picture, gives no image', async () => {
    const widgets = await widgetsOf(fixture('live-view'));
    expect(widgets.find((w) => w.name === 'photo')).not.toHaveProperty('image');
    const typed = await applyFieldEdits(
      (await fillPdfForm(fixture('live-view'), { photo: dataUrl('image/png', magick(['-size', '4x4', 'xc:red'])) }))
        .data,
      { photo: 'no photo' },
    );
    expect((await widgetsOf(typed)).find((w) => w.name === 'photo')).toMatchObject({ value: 'no photo' });
    expect((await widgetsOf(typed)).find((w) => w.name === 'photo')).not.toHaveProperty('image');
  });

  test('an owner-restricted form is read through the lock, as its plain copy is', async () => {
    const lock = qpdfLock();
    const protectedForm = fixture('live-view-protected');
    const got = (await renderFormPage(protectedForm, 0, noCanvas(), 1.3, undefined, lock)).fields;
    expect(got).toEqual(await widgetsOf(fixture('live-view')));
    expect(lock.calls).toEqual(['unlock']);
    const name = got.find((w) => w.kind === 'text' && w.name.startsWith('holder'))?.name ?? '';
    const out = await applyFieldEdits(protectedForm, { [name]: 'Ada Lovelace', country_code: 'DE' }, lock);
    expect(pypdfFields(decrypted(out))).toMatchObject({ 'holder\u001bname': 'Ada Lovelace', country_code: 'DE' });
  });

  test('a document the form writer cannot read still lists what the renderer reads', async () => {
    // owner password only: pdf.js opens it, pdf-lib's default loading refuses it
    const widgets = await widgetsOf(fixture('encrypted'));
    expect(widgets.find((w) => w.name === 'full_name')).toMatchObject({ kind: 'text', value: '' });
    expect(widgets.filter((w) => w.name === 'print')).toEqual([]);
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

  test.each([
    [
      'on at its own on-state',
      { checkBox: true, fieldValue: 'Ja', exportValue: 'Ja' },
      { kind: 'check', value: 'Yes' },
    ],
    ['off', { checkBox: true, fieldValue: 'Off', exportValue: 'Ja' }, { kind: 'check', value: 'Off' }],
    [
      'a radio button',
      { radioButton: true, fieldValue: 'b', buttonValue: 'b' },
      { kind: 'radio', value: 'b', optionValue: 'b' },
    ],
    ['a push button', { pushButton: true }, null],
  ])('a button %s', (_, extra, want) => {
    const got = pageWidget(widget([0, 0, 9, 9], { fieldType: 'Btn', ...extra }), same);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
  });

  test('a signature field takes no typing', () => {
    expect(pageWidget(widget([0, 0, 50, 20], { fieldType: 'Sig' }), same)).toBeNull();
  });

  test('a dropdown keeps export values beside the texts it shows', () => {
    const options = [{ exportValue: 'DE', displayValue: 'Germany' }, { exportValue: 'IN' }];
    expect(pageWidget(widget([0, 0, 9, 9], { fieldType: 'Ch', options }), same)).toMatchObject({
      options: ['Germany', 'IN'],
      optionValues: ['DE', 'IN'],
    });
  });
});

test('pageTextItems gives each trimmed text run with its place, page by page', async () => {
  const items = await pageTextItems(fixture('opaque'));
  expect(items[0]).toMatchObject({ page: 0, x: 50, y: 706, s: 'Full name' });
  expect(items.map((i) => i.s)).toContain('Office use only');
  expect(items.every((i) => i.s === i.s.trim() && i.s !== '' && i.h > 0)).toBe(true);
});
