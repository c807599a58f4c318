import { describe, expect, it } from 'vitest';
import {
  LANGUAGES,
  detectLanguage,
  detectScript,
  fillLanguageCodes,
  floresCode,
  isFillLanguage,
  languageName,
  tesseractCode,
} from './languages';

describe('fill-language table', () => {
  it('lists the 33 codes in chooser order', () => {
    const codes = fillLanguageCodes();
    expect(codes).toHaveLength(33);
    expect(codes.slice(0, 4)).toEqual(['en', 'es', 'fr', 'de']);
    expect(codes.slice(-6)).toEqual(['zh', 'ja', 'ko', 'th', 'he', 'el']);
    expect(Object.keys(LANGUAGES)).toEqual(codes);
  });

  it.each([
    ['ne', 'Nepali', 'npi_Deva', 'nep'],
    ['zh', 'Chinese', 'zho_Hans', 'chi_sim'],
    ['or', 'Odia', 'ory_Orya', 'ori'],
    ['fa', 'Persian', 'pes_Arab', 'fas'],
    // Outside the table: the name is the code itself, the model codes are English's.
    ['xx', 'xx', 'eng_Latn', 'eng'],
    ['constructor', 'constructor', 'eng_Latn', 'eng'],
    ['', '', 'eng_Latn', 'eng'],
  ])('%s → %s, %s, %s', (code, name, flores, tess) => {
    expect(languageName(code)).toBe(name);
    expect(floresCode(code)).toBe(flores);
    expect(tesseractCode(code)).toBe(tess);
    expect(isFillLanguage(code)).toBe(name !== code);
  });
});

describe('detectLanguage', () => {
  it.each([
    ['', 'en', 0],
    ['   \n ', 'en', 0],
    ['12345 // --', 'en', 0],
    ['नाम और पता', 'hi', 1], // Devanagari is always Hindi, never Marathi or Nepali
    ['الاسم الكامل', 'ar', 1],
    ['Фамилия и имя', 'ru', 1],
    ['ひらがな', 'ja', 1],
    ['Nombre y apellido', 'es', 1],
    ['Name und Adresse', 'de', 0.6], // votes en 1, fr 1, de 3
    ['Dirección', 'en', 0], // ó is not kept, so the word splits and is no stop word
  ])('%j → %s (%d)', (text, lang, confidence) => {
    const got = detectLanguage(text);
    expect(got.lang).toBe(lang);
    expect(got.confidence).toBeCloseTo(confidence, 10);
  });

  it('takes the larger block when Han and Kana mix, Kana on a tie', () => {
    expect(detectLanguage('山田太郎さ').lang).toBe('zh');
    expect(detectLanguage('山田さん').lang).toBe('ja');
    expect(detectLanguage('山さ').lang).toBe('ja');
  });

  it('decides by stop words when non-Latin letters are at most 12% of the letters', () => {
    // 1 Cyrillic letter of 8 letters: 0.125 is above the edge, 1 of 9 (0.111) is not.
    expect(detectScript('Яabcdefg')?.lang).toBe('ru');
    expect(detectScript('Яabcdefgh')).toBeUndefined();
    expect(detectLanguage('Я the name')).toEqual({ lang: 'ru', confidence: 1 / 8 });
    expect(detectLanguage('Я the name and birth date').lang).toBe('en');
  });

  it('counts combining signs in the share, which may then exceed 1 and is capped', () => {
    const s = detectScript('कि'); // one letter, one vowel sign
    expect(s?.share).toBe(2);
    expect(detectLanguage('कि')).toEqual({ lang: 'hi', confidence: 1 });
  });

  it.each([
    ['la de', 'es'], // es 2, fr 2: the tie goes to Spanish before French
    ['le date', 'fr'], // fr 2, en 1
    ['name', 'en'], // en 1, de 1 → English first
    ['adresse', 'fr'], // fr 1, de 1 → French before German
  ])('ties between stop-word languages: %j', (text, lang) => {
    expect(detectLanguage(text).lang).toBe(lang);
  });

  it('adds two votes for a diacritic and ignores words glued to ¿ or an apostrophe', () => {
    expect(detectLanguage('¿nombre?')).toEqual({ lang: 'es', confidence: 1 }); // only the ¿ votes
    expect(detectLanguage("l'adresse")).toEqual({ lang: 'en', confidence: 0 });
    expect(detectLanguage('Straße')).toEqual({ lang: 'de', confidence: 1 });
    expect(detectLanguage('Nom et prénom').lang).toBe('fr');
  });

  it('never throws on odd input', () => {
    expect(detectLanguage('\uD800 \uDC00').lang).toBe('en');
    expect(detectLanguage(undefined as unknown as string)).toEqual({ lang: 'en', confidence: 0 });
  });
});
