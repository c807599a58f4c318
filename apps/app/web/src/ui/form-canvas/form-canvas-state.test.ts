import { describe, expect, it } from 'vitest';

import type { PageWidget } from '../../engine/pdf';
import {
  canZoomIn,
  canZoomOut,
  fieldCountText,
  fitWidthFor,
  inputFontPx,
  widgetControl,
  zoomIn,
  zoomOut,
} from './form-canvas-state';

describe('zoom', () => {
  it('steps by a tenth from 1 up to 2.5 and down to 0.5, where the buttons stop', () => {
    const up: number[] = [];
    for (let z = 1; canZoomIn(z); z = zoomIn(z)) up.push(zoomIn(z));
    expect(up).toEqual([1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2, 2.3, 2.4, 2.5]);
    const down: number[] = [];
    for (let z = 1; canZoomOut(z); z = zoomOut(z)) down.push(zoomOut(z));
    expect(down).toEqual([0.9, 0.8, 0.7, 0.6, 0.5]);
    expect([canZoomIn(2.5), canZoomOut(0.5), zoomIn(2.5), zoomOut(0.5)]).toEqual([false, false, 2.5, 0.5]);
  });
});

describe('fit width', () => {
  it.each([
    { measured: 1000, box: 0, zoom: 1, fit: 720 },
    { measured: 500, box: 0, zoom: 1, fit: 496 },
    { measured: 0, box: 800, zoom: 1, fit: 720 },
    { measured: 3000, box: 0, zoom: 2.5, fit: 1800 },
    { measured: 3000, box: 0, zoom: 0.5, fit: 360 },
    { measured: 104, box: 0, zoom: 1, fit: undefined },
    { measured: 105, box: 0, zoom: 1, fit: 101 },
    { measured: 0, box: 0, zoom: 1, fit: undefined },
  ])('a $measured-pixel box (inner $box) at zoom $zoom draws the page $fit wide', ({ measured, box, zoom, fit }) => {
    expect(fitWidthFor(measured, box, zoom)).toBe(fit);
  });
});

describe('texts and sizes', () => {
  it('counts the fields, and says when translations are shown', () => {
    expect(fieldCountText(0, false)).toBe('0 field(s) on this page — type straight onto the form');
    expect(fieldCountText(3, true)).toBe(
      '3 field(s) on this page — type straight onto the form · showing your language (reading aid — the saved file keeps the original)',
    );
  });

  it.each([
    [10, 9],
    [20, 12.4],
    [40, 15],
  ])('a box %i pixels high types in %s-pixel text', (height, px) => {
    expect(inputFontPx(height)).toBeCloseTo(px);
  });
});

describe('what each widget shows', () => {
  const widget = (w: Partial<PageWidget>): PageWidget => ({
    name: 'f',
    kind: 'text',
    value: '',
    left: 0,
    top: 0,
    width: 10,
    height: 10,
    ...w,
  });
  const none = {};

  it.each([
    { w: { kind: 'check', value: 'On' }, edits: none, want: { element: 'check', checked: true } },
    { w: { kind: 'check', value: 'Yes' }, edits: { f: 'Off' }, want: { element: 'check', checked: false } },
    {
      w: { kind: 'radio', value: 'M', optionValue: 'M' },
      edits: none,
      want: { element: 'radio', checked: true, tooltip: 'f: M' },
    },
    { w: { kind: 'radio', value: 'M', optionValue: 'F' }, edits: none, want: { element: 'radio', checked: false } },
    {
      w: { kind: 'radio', value: 'M', options: ['', 'M', 'F'] },
      edits: none,
      want: {
        element: 'select',
        value: 'M',
        options: [
          { value: 'M', label: 'M' },
          { value: 'F', label: 'F' },
        ],
      },
    },
    {
      w: { kind: 'dropdown', value: 'DE', options: ['DE', 'FR'] },
      edits: { f: 'FR' },
      want: { element: 'select', value: 'FR' },
    },
    {
      w: { value: 'data:image/png;base64,AA' },
      edits: none,
      want: { element: 'image', src: 'data:image/png;base64,AA' },
    },
    // a field drawn with a picture: the picture, until an edit gives it text
    {
      w: { image: 'data:image/png;base64,BB' },
      edits: none,
      want: { element: 'image', src: 'data:image/png;base64,BB', tooltip: 'f' },
    },
    { w: { image: 'data:image/png;base64,BB' }, edits: { f: 'Ada' }, want: { element: 'text', value: 'Ada' } },
    {
      w: { value: 'Ada' },
      edits: { f: 'Grace' },
      want: { element: 'text', value: 'Grace', readOnly: false, tooltip: 'f' },
    },
  ] satisfies { w: Partial<PageWidget>; edits: Record<string, string>; want: object }[])(
    '$w.kind $w.value with edits $edits',
    ({ w, edits, want }) => {
      expect(widgetControl(widget(w), edits, none, none, false)).toMatchObject(want);
    },
  );

  it('with translations shown: text shows the translation read-only, choices stay editable', () => {
    const labels = { f: 'Nom', g: 'Pays' };
    const values = { f: 'Bonjour', g: 'Allemagne' };
    expect(widgetControl(widget({ value: 'Hello' }), {}, labels, values, true)).toEqual({
      element: 'text',
      value: 'Bonjour',
      readOnly: true,
      tooltip: 'Nom (f)',
    });
    expect(
      widgetControl(widget({ name: 'g', kind: 'dropdown', value: 'DE', options: ['DE'] }), {}, labels, values, true),
    ).toEqual({
      element: 'select',
      value: 'DE',
      options: [{ value: 'DE', label: 'DE' }],
      tooltip: 'Pays (g)',
    });
    // Hidden translations change nothing.
    expect(widgetControl(widget({ value: 'Hello' }), {}, labels, values, false)).toMatchObject({
      value: 'Hello',
      readOnly: false,
    });
  });

  // Export values "DE", "IN" shown as "Germany", "India".
  const country = widget({ kind: 'dropdown', options: ['Germany', 'India'], optionValues: ['DE', 'IN'] });
  const choices = [
    { value: 'DE', label: 'Germany' },
    { value: 'IN', label: 'India' },
  ];
  it.each([
    ['the export value held', 'IN', 'IN', choices],
    ['a display value held', 'India', 'IN', choices],
    ['nothing held', '', '', choices],
    [
      'a value typed into an editable dropdown',
      'Atlantis',
      'Atlantis',
      [...choices, { value: 'Atlantis', label: 'Atlantis' }],
    ],
  ])('a dropdown with export values shows %s', (_, value, selected, options) => {
    expect(widgetControl({ ...country, value }, {}, {}, {}, false)).toEqual({
      element: 'select',
      value: selected,
      options,
      tooltip: 'f',
    });
  });

  // A form writer's bookkeeping name, and the label the review shows for it.
  const long = 'topmostSubform[0].Page1[0].f1_1[0]';
  it.each([
    ['its label', { name: long }, {}, { [long]: 'First name' }, 'First name'],
    [
      'its translated label, then its label',
      { name: long },
      { [long]: 'Prénom' },
      { [long]: 'First name' },
      'Prénom (First name)',
    ],
    ['its label and the button', { name: long, kind: 'radio', optionValue: 'F' }, {}, { [long]: 'Sex' }, 'Sex: F'],
    ['its name, without a label', { name: long }, {}, { other: 'Other' }, long],
    ['its name, when the label is empty', { name: long }, {}, { [long]: '' }, long],
  ] satisfies [string, Partial<PageWidget>, Record<string, string>, Record<string, string>, string][])(
    'a tooltip names the field by %s',
    (_, w, labels, names, tooltip) => {
      expect(widgetControl(widget(w), {}, labels, {}, false, names).tooltip).toBe(tooltip);
    },
  );

  it('an inherited property name is not an edit', () => {
    expect(widgetControl(widget({ name: 'toString', value: 'x' }), {}, {}, {}, false)).toMatchObject({ value: 'x' });
  });
});
