import { describe, expect, it } from 'vitest';

import { wordsOfTextLayer } from './text-layer';

describe('wordsOfTextLayer', () => {
  // pdf.js's viewport at scale 2 for a page 792 units high: y turned downwards
  const viewport = [2, 0, 0, -2, 0, 1584];

  it('places each word of an upright item in canvas pixels, sharing its width among its characters', () => {
    const words = wordsOfTextLayer([{ str: 'Full name:', transform: [10, 0, 0, 10, 50, 700], width: 50 }], viewport);
    expect(words).toEqual([
      { text: 'Full', x0: 100, x1: 140, y0: 169, y1: 188, confidence: 100 },
      { text: 'name:', x0: 150, x1: 200, y0: 169, y1: 188, confidence: 100 },
    ]);
  });

  it('leaves out empty and turned items', () => {
    const items = [
      { str: '  ', transform: [10, 0, 0, 10, 50, 700], width: 5 },
      { str: 'Print or type', transform: [0, 10, -10, 0, 30, 300], width: 60 },
    ];
    expect(wordsOfTextLayer(items, viewport)).toEqual([]);
  });
});
