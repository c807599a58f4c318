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
    ['ରବି', 'or'],
    ['රවි', 'si'],
    ['Müller', 'latin'],
    ['Yağmur', 'latin-ext'],
    ['Çağrı', 'latin-ext'],
    ['Łukasz Wójcik', 'latin-ext'],
    ['Nguyễn Thị Ánh', 'latin-ext'],
    ['Nguye\u0302\u0303n', 'latin-ext'], // accents written apart from the letter
    ['12 €', 'latin-ext'],
    ['Ivan Иван Çağrı', 'cyrl'], // a script of its own comes first
    ['O’Brien — “Ann”', 'latin'], // punctuation the standard font has
    ['ሰላም', 'latin'], // Ethiopic has no font

    ['', 'latin'],
    ['\uD800', 'latin'],
  ])('%j → %s', (text, id) => {
    expect(scriptOf(text)).toBe(id);
  });

  it('names a font file for every script id but latin', () => {
    expect(Object.keys(FONT_FILE_FOR)).toHaveLength(19);
    expect(FONT_FILE_FOR.ja).toBe('NotoSansJP-Regular.otf');
    expect(FONT_FILE_FOR.cyrl).toBe(FONT_FILE_FOR.grek);
    expect(FONT_FILE_FOR.pa).toBe('NotoSansGurmukhi-Regular.ttf');
    expect(FONT_FILE_FOR.or).toBe('NotoSansOriya-Regular.ttf');
    expect(FONT_FILE_FOR.si).toBe('NotoSansSinhala-Regular.ttf');
    expect(FONT_FILE_FOR['latin-ext']).toBe('NotoSans-Regular.ttf');
  });
});
