import { describe, expect, it } from 'vitest';

import { detectFieldsByOcr, wordsOfBlocks } from './detect';

describe('wordsOfBlocks', () => {
  it('takes every word of every line of every paragraph of every block in order, empty ones dropped', () => {
    const box = (x: number) => ({ x0: x, y0: 0, x1: x + 1, y1: 1 });
    const blocks = [
      {
        paragraphs: [
          {
            lines: [
              {
                words: [
                  { text: ' Full ', confidence: 91, bbox: box(0) },
                  { text: ' ', confidence: 99, bbox: box(5) },
                ],
              },
            ],
          },
        ],
      },
      { paragraphs: [{ lines: [{ words: [{ text: 'name:', bbox: box(10) }] }, {}] }, {}] },
      {},
    ];
    expect(wordsOfBlocks(blocks)).toEqual([
      { text: 'Full', x0: 0, y0: 0, x1: 1, y1: 1, confidence: 91 },
      { text: 'name:', x0: 10, y0: 0, x1: 11, y1: 1, confidence: 0 },
    ]);
    expect(wordsOfBlocks(null)).toEqual([]);
  });
});

describe('detectFieldsByOcr', () => {
  it('rejects with pdf.js’s error for bytes that are not a PDF', async () => {
    await expect(detectFieldsByOcr(new TextEncoder().encode('not a pdf at all'))).rejects.toThrow(/PDF/);
  });
});
