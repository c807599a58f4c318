import { describe, expect, it } from 'vitest';

import { isFiller, type PageWord, phrasesOf, splitFiller } from './phrases';

const w = (text: string, x0: number, y0 = 100, x1 = x0 + 10 * text.length): PageWord => ({
  text,
  x0,
  y0,
  x1,
  y1: y0 + 20,
  confidence: 90,
});

describe('phrasesOf', () => {
  it('joins the words of a line, cuts at wide gaps and fillers, and keeps lines apart', () => {
    const words = [
      w('birth', 125),
      w('Date', 50),
      w('of', 100, 103),
      w('______', 230),
      w('Sex', 400),
      w('Name', 50, 160),
    ];
    expect(phrasesOf(words).map((p) => [p.text, p.x0, p.x1])).toEqual([
      ['Date of birth', 50, 175],
      ['Sex', 400, 430],
      ['Name', 50, 90],
    ]);
  });

  it('a phrase is as sure as its least sure word', () => {
    expect(phrasesOf([w('Full', 50), { ...w('name', 100), confidence: 41 }])[0]?.confidence).toBe(41);
  });
});

describe('fillers', () => {
  it.each([
    ['____', true],
    ['.......', true],
    [':_', true],
    ['-', false],
    ['|', true],
    ['I', false],
    ['No.', false],
    ['Name', false],
  ])('%s', (text, filler) => {
    expect(isFiller(text)).toBe(filler);
  });

  it('a word with underscores run into it is split into its text and the blank, by characters', () => {
    expect(splitFiller(w('birth:____', 0, 100, 100)).map((p) => [p.text, p.x0, p.x1])).toEqual([
      ['birth:', 0, 60],
      ['____', 60, 100],
    ]);
  });
});
