import { describe, expect, it } from 'vitest';

import { detectFieldsByOcr, linesOfBlocks } from './detect';

describe('linesOfBlocks', () => {
  it('takes every line of every paragraph of every block in order, tidied, empty ones dropped', () => {
    const box = (y: number) => ({ x0: 1, y0: y, x1: 2, y1: y + 1 });
    const blocks = [
      { paragraphs: [{ lines: [{ text: '  Full   name:\n', confidence: 91, bbox: box(0) }, { text: ' \n', confidence: 99, bbox: box(5) }] }] },
      { paragraphs: [{ lines: [{ text: 'Date of birth', bbox: box(10) }] }, { lines: [{ text: 'Phone', confidence: 40, bbox: box(20) }] }] },
      {},
    ];
    expect(linesOfBlocks(blocks)).toEqual([
      { text: 'Full name:', x0: 1, y0: 0, x1: 2, y1: 1, confidence: 91 },
      { text: 'Date of birth', x0: 1, y0: 10, x1: 2, y1: 11, confidence: 0 },
      { text: 'Phone', x0: 1, y0: 20, x1: 2, y1: 21, confidence: 40 },
    ]);
    expect(linesOfBlocks(null)).toEqual([]);
  });
});

describe('detectFieldsByOcr', () => {
  it('rejects with pdf.js’s error for bytes that are not a PDF', async () => {
    await expect(detectFieldsByOcr(new TextEncoder().encode('not a pdf at all'))).rejects.toThrow(/PDF/);
  });
});
