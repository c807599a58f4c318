// Script fonts for field values that Helvetica cannot hold. A chunk of its own, loaded on first need: a form
// whose values are all Latin-1 never loads it (see appearance.ts).
import fontkit from '@pdf-lib/fontkit';
import type { PDFDocument, PDFFont } from 'pdf-lib';
import regeneratorRuntime from 'regenerator-runtime';

import type { FontSupport } from './font-support';

// fontkit's shaper for Indic scripts (Devanagari, Bengali, Tamil, ...) runs a generator compiled against a global
// regenerator runtime; without it every such value fails to draw.
const runtimeHolder = globalThis as { regeneratorRuntime?: unknown };
runtimeHolder.regeneratorRuntime ??= regeneratorRuntime;

export type ScriptId =
  | 'ja'
  | 'ko'
  | 'zh'
  | 'hi'
  | 'bn'
  | 'gu'
  | 'pa'
  | 'kn'
  | 'ml'
  | 'ta'
  | 'te'
  | 'or'
  | 'si'
  | 'ar'
  | 'he'
  | 'th'
  | 'cyrl'
  | 'grek'
  | 'latin-ext'
  | 'latin';

// In this order: a text with kana and Han is Japanese, not Chinese.
const SCRIPTS: ReadonlyArray<readonly [Exclude<ScriptId, 'latin'>, RegExp, string]> = [
  ['ja', /[\p{Script=Hiragana}\p{Script=Katakana}]/u, 'NotoSansJP-Regular.otf'],
  ['ko', /\p{Script=Hangul}/u, 'NotoSansKR-Regular.otf'],
  ['zh', /\p{Script=Han}/u, 'NotoSansSC-Regular.otf'],
  ['hi', /\p{Script=Devanagari}/u, 'NotoSansDevanagari-Regular.ttf'],
  ['bn', /\p{Script=Bengali}/u, 'NotoSansBengali-Regular.ttf'],
  ['gu', /\p{Script=Gujarati}/u, 'NotoSansGujarati-Regular.ttf'],
  ['pa', /\p{Script=Gurmukhi}/u, 'NotoSansGurmukhi-Regular.ttf'],
  ['kn', /\p{Script=Kannada}/u, 'NotoSansKannada-Regular.ttf'],
  ['ml', /\p{Script=Malayalam}/u, 'NotoSansMalayalam-Regular.ttf'],
  ['ta', /\p{Script=Tamil}/u, 'NotoSansTamil-Regular.ttf'],
  ['te', /\p{Script=Telugu}/u, 'NotoSansTelugu-Regular.ttf'],
  ['or', /\p{Script=Oriya}/u, 'NotoSansOriya-Regular.ttf'],
  ['si', /\p{Script=Sinhala}/u, 'NotoSansSinhala-Regular.ttf'],
  ['ar', /\p{Script=Arabic}/u, 'NotoSansArabic-Regular.ttf'],
  ['he', /\p{Script=Hebrew}/u, 'NotoSansHebrew-Regular.ttf'],
  ['th', /\p{Script=Thai}/u, 'NotoSansThai-Regular.ttf'],
  ['cyrl', /\p{Script=Cyrillic}/u, 'NotoSans-Regular.ttf'],
  ['grek', /\p{Script=Greek}/u, 'NotoSans-Regular.ttf'],
  // Latin letters beyond Latin-1 (Turkish ğ, Polish ł, Vietnamese ệ), the accents written apart from their
  // letters, and currency signs such as €: the standard font's encoding lacks most of them.
  ['latin-ext', /(?![\0-\u00ff])[\p{Script=Latin}\p{Script=Inherited}\p{Sc}]/u, 'NotoSans-Regular.ttf'],
];

export const FONT_FILE_FOR: Readonly<Record<Exclude<ScriptId, 'latin'>, string>> = Object.freeze(
  Object.fromEntries(SCRIPTS.map(([id, , file]) => [id, file])) as Record<Exclude<ScriptId, 'latin'>, string>,
);

export function scriptOf(text: string): ScriptId {
  for (const [id, pattern] of SCRIPTS) {
    if (pattern.test(text)) return id;
  }
  return 'latin';
}

export type FontPicker = (text: string) => Promise<PDFFont>;

/**
 * A font for each value written into `doc`: Helvetica for Latin text, else the script's font, fetched once
 * per picker and embedded as a subset. A font that cannot be had gives Helvetica and is tried again next time;
 * without `support` every value gets Helvetica.
 */
export function makeFontPicker(doc: PDFDocument, support?: FontSupport): FontPicker {
  doc.registerFontkit(fontkit);
  const helvetica = doc.embedFont(support?.standardFonts.Helvetica ?? 'Helvetica');
  const embedded = new Map<ScriptId, PDFFont>();
  return async (text) => {
    const script = scriptOf(text);
    if (script === 'latin') return helvetica;
    const known = embedded.get(script);
    if (known !== undefined) return known;
    const file = FONT_FILE_FOR[script];
    if (support === undefined) return helvetica;
    try {
      const bytes = fontBytes(await support.call('script_font', { name: file }));
      const font = await doc.embedFont(bytes, { subset: true });
      embedded.set(script, font);
      return font;
    } catch {
      return helvetica;
    }
  };
}

function fontBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (answer instanceof Uint8Array) return answer;
  throw new TypeError('script_font did not answer bytes');
}
