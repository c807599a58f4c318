// The fill languages: the table behind the fill-language chooser, the codes that the translation model and the
// text recogniser want for each, and a guess at a form's language from its text.

export interface FillLanguage {
  /** English name, as the chooser shows it. */
  readonly name: string;
  /** FLORES-200 code for the general translation model. */
  readonly flores: string;
  /** Language code of the text recogniser's data. */
  readonly tesseract: string;
  /** Writing system. */
  readonly script: string;
}

function row(name: string, flores: string, tesseract: string, script: string): FillLanguage {
  return Object.freeze({ name, flores, tesseract, script });
}

/** Code → language, in the chooser's order (object keys keep insertion order; no key is numeric). */
export const LANGUAGES = Object.freeze({
  en: row('English', 'eng_Latn', 'eng', 'Latin'),
  es: row('Spanish', 'spa_Latn', 'spa', 'Latin'),
  fr: row('French', 'fra_Latn', 'fra', 'Latin'),
  de: row('German', 'deu_Latn', 'deu', 'Latin'),
  pt: row('Portuguese', 'por_Latn', 'por', 'Latin'),
  it: row('Italian', 'ita_Latn', 'ita', 'Latin'),
  nl: row('Dutch', 'nld_Latn', 'nld', 'Latin'),
  vi: row('Vietnamese', 'vie_Latn', 'vie', 'Latin'),
  id: row('Indonesian', 'ind_Latn', 'ind', 'Latin'),
  tr: row('Turkish', 'tur_Latn', 'tur', 'Latin'),
  hi: row('Hindi', 'hin_Deva', 'hin', 'Devanagari'),
  mr: row('Marathi', 'mar_Deva', 'mar', 'Devanagari'),
  ne: row('Nepali', 'npi_Deva', 'nep', 'Devanagari'),
  kn: row('Kannada', 'kan_Knda', 'kan', 'Kannada'),
  ta: row('Tamil', 'tam_Taml', 'tam', 'Tamil'),
  te: row('Telugu', 'tel_Telu', 'tel', 'Telugu'),
  ml: row('Malayalam', 'mal_Mlym', 'mal', 'Malayalam'),
  bn: row('Bengali', 'ben_Beng', 'ben', 'Bengali'),
  gu: row('Gujarati', 'guj_Gujr', 'guj', 'Gujarati'),
  pa: row('Punjabi', 'pan_Guru', 'pan', 'Gurmukhi'),
  or: row('Odia', 'ory_Orya', 'ori', 'Odia'),
  si: row('Sinhala', 'sin_Sinh', 'sin', 'Sinhala'),
  ur: row('Urdu', 'urd_Arab', 'urd', 'Arabic'),
  ar: row('Arabic', 'arb_Arab', 'ara', 'Arabic'),
  fa: row('Persian', 'pes_Arab', 'fas', 'Arabic'),
  ru: row('Russian', 'rus_Cyrl', 'rus', 'Cyrillic'),
  uk: row('Ukrainian', 'ukr_Cyrl', 'ukr', 'Cyrillic'),
  zh: row('Chinese', 'zho_Hans', 'chi_sim', 'Han'),
  ja: row('Japanese', 'jpn_Jpan', 'jpn', 'Kana'),
  ko: row('Korean', 'kor_Hang', 'kor', 'Hangul'),
  th: row('Thai', 'tha_Thai', 'tha', 'Thai'),
  he: row('Hebrew', 'heb_Hebr', 'heb', 'Hebrew'),
  el: row('Greek', 'ell_Grek', 'ell', 'Greek'),
});

export type FillLanguageCode = keyof typeof LANGUAGES;

const CODES = Object.freeze(Object.keys(LANGUAGES) as FillLanguageCode[]);

function lookup(code: string): FillLanguage | undefined {
  // Own keys only: "constructor" or "__proto__" are not languages.
  return typeof code === 'string' && Object.prototype.hasOwnProperty.call(LANGUAGES, code)
    ? LANGUAGES[code as FillLanguageCode]
    : undefined;
}

/** The 33 codes in chooser order. */
export function fillLanguageCodes(): FillLanguageCode[] {
  return [...CODES];
}

export function isFillLanguage(code: string): code is FillLanguageCode {
  return lookup(code) !== undefined;
}

/** English name; a code outside the table is its own name. */
export function languageName(code: string): string {
  return lookup(code)?.name ?? code;
}

/** FLORES-200 code; English's for a code outside the table. */
export function floresCode(code: string): string {
  return (lookup(code) ?? LANGUAGES.en).flores;
}

/** Recogniser data code; English's for a code outside the table. */
export function tesseractCode(code: string): string {
  return (lookup(code) ?? LANGUAGES.en).tesseract;
}

// Tried in this order; the first script with the strictly highest count wins a tie.
const SCRIPT_RANGES: ReadonlyArray<readonly [script: string, from: number, to: number, lang: FillLanguageCode]> = [
  ['Kannada', 0x0c80, 0x0cff, 'kn'],
  ['Tamil', 0x0b80, 0x0bff, 'ta'],
  ['Telugu', 0x0c00, 0x0c7f, 'te'],
  ['Malayalam', 0x0d00, 0x0d7f, 'ml'],
  ['Bengali', 0x0980, 0x09ff, 'bn'],
  ['Gujarati', 0x0a80, 0x0aff, 'gu'],
  ['Gurmukhi', 0x0a00, 0x0a7f, 'pa'],
  ['Odia', 0x0b00, 0x0b7f, 'or'],
  ['Sinhala', 0x0d80, 0x0dff, 'si'],
  ['Devanagari', 0x0900, 0x097f, 'hi'],
  ['Kana', 0x3040, 0x30ff, 'ja'],
  ['Hangul', 0xac00, 0xd7af, 'ko'],
  ['Han', 0x4e00, 0x9fff, 'zh'],
  ['Thai', 0x0e00, 0x0e7f, 'th'],
  ['Hebrew', 0x0590, 0x05ff, 'he'],
  ['Greek', 0x0370, 0x03ff, 'el'],
  ['Arabic', 0x0600, 0x06ff, 'ar'],
  ['Cyrillic', 0x0400, 0x04ff, 'ru'],
];

export interface DetectedScript {
  readonly lang: FillLanguageCode;
  readonly script: string;
  /** In-range characters over letters; above 1 when combining signs (in range, not letters) abound. */
  readonly share: number;
}

const LETTER = /\p{L}/u;

/** The script that more than 12% of the text's letters are written in, if any. */
export function detectScript(text: string): DetectedScript | undefined {
  const counts = new Array<number>(SCRIPT_RANGES.length).fill(0);
  let letters = 0;
  for (const ch of String(text ?? '')) {
    if (LETTER.test(ch)) letters++;
    const cp = ch.codePointAt(0) ?? 0;
    SCRIPT_RANGES.forEach(([, from, to], i) => {
      if (cp >= from && cp <= to) counts[i] = (counts[i] ?? 0) + 1;
    });
  }
  if (letters === 0) letters = 1;
  let best = -1;
  let bestCount = 0;
  counts.forEach((n, i) => {
    if (n > bestCount) {
      best = i;
      bestCount = n;
    }
  });
  const range = SCRIPT_RANGES[best];
  if (!range) return undefined;
  const share = bestCount / letters;
  return share > 0.12 ? { lang: range[3], script: range[0], share } : undefined;
}

type StopWordLanguage = 'en' | 'es' | 'fr' | 'de';

// Table order matters only for reading; votes are summed per language.
const STOP_WORDS: ReadonlyArray<readonly [StopWordLanguage, ReadonlySet<string>, RegExp | undefined]> = [
  [
    'es',
    new Set([
      'el',
      'la',
      'los',
      'las',
      'de',
      'y',
      'para',
      'por',
      'con',
      'usted',
      'nombre',
      'apellido',
      'direccion',
      'fecha',
      'correo',
      'numero',
      'pais',
      'ciudad',
      'codigo',
    ]),
    /[ñ¿¡]/i,
  ],
  [
    'fr',
    new Set([
      'le',
      'la',
      'les',
      'de',
      'et',
      'pour',
      'vous',
      'votre',
      'avec',
      'nom',
      'prenom',
      'adresse',
      'date',
      'naissance',
      'courriel',
      'numero',
      'pays',
      'ville',
      'code',
    ]),
    /[çœàèùâêîôû]/i,
  ],
  [
    'de',
    new Set([
      'der',
      'die',
      'das',
      'und',
      'für',
      'fur',
      'mit',
      'sie',
      'ihre',
      'name',
      'vorname',
      'nachname',
      'adresse',
      'geburtsdatum',
      'strasse',
      'stadt',
      'land',
      'nummer',
    ]),
    /[ßäöü]/i,
  ],
  [
    'en',
    new Set([
      'the',
      'and',
      'for',
      'your',
      'with',
      'name',
      'first',
      'last',
      'address',
      'date',
      'birth',
      'email',
      'number',
      'country',
      'city',
      'state',
      'zip',
      'please',
    ]),
    undefined,
  ],
];

const WINNER_ORDER: readonly StopWordLanguage[] = ['en', 'es', 'fr', 'de'];

export interface DetectedLanguage {
  readonly lang: FillLanguageCode;
  /** 0 to 1. */
  readonly confidence: number;
}

/** Non-Latin scripts by their letters' share; Latin text by stop words of English, Spanish, French and German. */
export function detectLanguage(text: string): DetectedLanguage {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  if (trimmed === '') return { lang: 'en', confidence: 0 };
  const script = detectScript(trimmed);
  if (script) return { lang: script.lang, confidence: Math.min(1, script.share) };

  const words = new Set(
    trimmed
      .toLowerCase()
      .replace(/[^a-zäöüßçñàèùâêîôûœ¿¡'\s]/g, ' ')
      .split(/\s+/)
      .filter((w) => w !== ''),
  );
  const votes: Record<StopWordLanguage, number> = { en: 0, es: 0, fr: 0, de: 0 };
  for (const [lang, stops, diacritics] of STOP_WORDS) {
    for (const w of stops) if (words.has(w)) votes[lang] += 1;
    if (diacritics?.test(trimmed)) votes[lang] += 2;
  }
  let winner: StopWordLanguage = 'en';
  let top = 0;
  for (const lang of WINNER_ORDER) {
    if (votes[lang] > top) {
      winner = lang;
      top = votes[lang];
    }
  }
  const sum = WINNER_ORDER.reduce((s, l) => s + votes[l], 0);
  return { lang: winner, confidence: sum === 0 ? 0 : top / sum };
}
