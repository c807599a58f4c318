import { describe, expect, it } from 'vitest';
import { FONT_FILE_FOR, scriptOf } from './fonts';

describe('scriptOf', () => {
  it.each([
    ['राम शर्मा', 'hi'],
    ['山田たろう', 'ja'], // kana makes a Han name Japanese
    ['山田太郎', 'zh'],
    ['김민준', 'ko'],
    ['Иван', 'cyrl'],
    ['Σοφία', 'grek'],
    ['محمد', 'ar'],
    ['דוד', 'he'],
    ['สมชาย', 'th'],
    ['Ravi ரவி', 'ta'],
    ['ರವಿ', 'kn'],
    ['ରବି', 'latin'], // Odia has no font of its own
    ['රවි', 'latin'], // nor Sinhala
    ['Müller', 'latin'],
    ['Yağmur', 'latin'],
    ['', 'latin'],
    ['\uD800', 'latin'],
  ])('%j → %s', (text, id) => {
    expect(scriptOf(text)).toBe(id);
  });

  it('names a font file for every script id but latin', () => {
    expect(Object.keys(FONT_FILE_FOR)).toHaveLength(16);
    expect(FONT_FILE_FOR.ja).toBe('NotoSansJP-Regular.otf');
    expect(FONT_FILE_FOR.cyrl).toBe(FONT_FILE_FOR.grek);
    expect(FONT_FILE_FOR.pa).toBe('NotoSansGurmukhi-Regular.ttf');
  });
});
