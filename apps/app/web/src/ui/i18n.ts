// The interface's 26 languages, their texts and the lookups over them: the shared catalogue and the screens' own texts.
import { ar } from './strings/ar';
import { bn } from './strings/bn';
import { de } from './strings/de';
import { en } from './strings/en';
import { es } from './strings/es';
import { fa } from './strings/fa';
import { fr } from './strings/fr';
import { gu } from './strings/gu';
import { he } from './strings/he';
import { hi } from './strings/hi';
import { id } from './strings/id';
import { ja } from './strings/ja';
import { kn } from './strings/kn';
import { ko } from './strings/ko';
import type { UiKey, UiTable } from './strings/keys';
import type { ScreenKey, ScreenTable } from './strings/screens/keys';
import { ml } from './strings/ml';
import { mr } from './strings/mr';
import { pa } from './strings/pa';
import { pt } from './strings/pt';
import { ru } from './strings/ru';
import { ta } from './strings/ta';
import { te } from './strings/te';
import { th } from './strings/th';
import { tr } from './strings/tr';
import { ur } from './strings/ur';
import { vi } from './strings/vi';
import { zh } from './strings/zh';
import { ar as arScreens } from './strings/screens/ar';
import { bn as bnScreens } from './strings/screens/bn';
import { de as deScreens } from './strings/screens/de';
import { en as enScreens } from './strings/screens/en';
import { es as esScreens } from './strings/screens/es';
import { fa as faScreens } from './strings/screens/fa';
import { fr as frScreens } from './strings/screens/fr';
import { gu as guScreens } from './strings/screens/gu';
import { he as heScreens } from './strings/screens/he';
import { hi as hiScreens } from './strings/screens/hi';
import { id as idScreens } from './strings/screens/id';
import { ja as jaScreens } from './strings/screens/ja';
import { kn as knScreens } from './strings/screens/kn';
import { ko as koScreens } from './strings/screens/ko';
import { ml as mlScreens } from './strings/screens/ml';
import { mr as mrScreens } from './strings/screens/mr';
import { pa as paScreens } from './strings/screens/pa';
import { pt as ptScreens } from './strings/screens/pt';
import { ru as ruScreens } from './strings/screens/ru';
import { ta as taScreens } from './strings/screens/ta';
import { te as teScreens } from './strings/screens/te';
import { th as thScreens } from './strings/screens/th';
import { tr as trScreens } from './strings/screens/tr';
import { ur as urScreens } from './strings/screens/ur';
import { vi as viScreens } from './strings/screens/vi';
import { zh as zhScreens } from './strings/screens/zh';

export { UI_KEYS } from './strings/keys';
export type { UiKey, UiTable } from './strings/keys';
export { SCREEN_KEYS } from './strings/screens/keys';
export type { ScreenKey, ScreenTable } from './strings/screens/keys';

/** Interface languages in the order of the language selects, each with its own name. */
export const UI_LANGUAGES: ReadonlyArray<readonly [code: string, name: string]> = [
  ['en', 'English'],
  ['hi', 'हिन्दी'],
  ['bn', 'বাংলা'],
  ['ta', 'தமிழ்'],
  ['te', 'తెలుగు'],
  ['kn', 'ಕನ್ನಡ'],
  ['ml', 'മലയാളം'],
  ['gu', 'ગુજરાતી'],
  ['pa', 'ਪੰਜਾਬੀ'],
  ['mr', 'मराठी'],
  ['ur', 'اردو'],
  ['ar', 'العربية'],
  ['he', 'עברית'],
  ['fa', 'فارسی'],
  ['zh', '中文'],
  ['ja', '日本語'],
  ['ko', '한국어'],
  ['th', 'ไทย'],
  ['vi', 'Tiếng Việt'],
  ['id', 'Bahasa Indonesia'],
  ['ru', 'Русский'],
  ['es', 'Español'],
  ['fr', 'Français'],
  ['de', 'Deutsch'],
  ['pt', 'Português'],
  ['tr', 'Türkçe'],
];

export const RTL_LANGUAGES: ReadonlySet<string> = new Set(['ar', 'he', 'ur', 'fa']);

export function textDirection(code: string): 'rtl' | 'ltr' {
  return RTL_LANGUAGES.has(code) ? 'rtl' : 'ltr';
}

// A Map keeps the tables in the order of UI_LANGUAGES and never confuses a code with an Object property.
export const UI_STRINGS: ReadonlyMap<string, UiTable> = new Map<string, UiTable>([
  ['en', en], ['hi', hi], ['bn', bn], ['ta', ta], ['te', te], ['kn', kn], ['ml', ml], ['gu', gu], ['pa', pa],
  ['mr', mr], ['ur', ur], ['ar', ar], ['he', he], ['fa', fa], ['zh', zh], ['ja', ja], ['ko', ko], ['th', th],
  ['vi', vi], ['id', id], ['ru', ru], ['es', es], ['fr', fr], ['de', de], ['pt', pt], ['tr', tr],
]);

/** Every other text the screens show, for the same languages in the same order. */
export const SCREEN_STRINGS: ReadonlyMap<string, ScreenTable> = new Map<string, ScreenTable>([
  ['en', enScreens], ['hi', hiScreens], ['bn', bnScreens], ['ta', taScreens], ['te', teScreens], ['kn', knScreens],
  ['ml', mlScreens], ['gu', guScreens], ['pa', paScreens], ['mr', mrScreens], ['ur', urScreens], ['ar', arScreens],
  ['he', heScreens], ['fa', faScreens], ['zh', zhScreens], ['ja', jaScreens], ['ko', koScreens], ['th', thScreens],
  ['vi', viScreens], ['id', idScreens], ['ru', ruScreens], ['es', esScreens], ['fr', frScreens], ['de', deScreens],
  ['pt', ptScreens], ['tr', trScreens],
]);

export type UiValues = Readonly<Record<string, string | number>>;

const textIn = (table: Readonly<Record<string, string>>, key: string): string | undefined =>
  Object.hasOwn(table, key) ? table[key] : undefined;

/** The text of `key` in `lang`; English when that language lacks it; the key itself when no table has it. */
export function uiString(lang: string, key: string, values?: UiValues): string {
  const text =
    textIn(UI_STRINGS.get(lang) ?? en, key) ??
    textIn(SCREEN_STRINGS.get(lang) ?? enScreens, key) ??
    textIn(en, key) ??
    textIn(enScreens, key);
  if (text === undefined) return key;
  return values === undefined ? text : fillIn(text, values);
}

function fillIn(template: string, values: UiValues): string {
  let text = template;
  for (const [name, value] of Object.entries(values)) {
    // split/join: the name is replaced literally, never read as a pattern
    text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

export type UiStringFn = (key: UiKey | ScreenKey, values?: UiValues) => string;

export function uiStringFor(lang: string): UiStringFn {
  return (key, values) => uiString(lang, key, values);
}

const namers = new Map<string, Intl.DisplayNames | null>();

/** A language's name written in the interface language, as the platform names it; its English name for the English
 * interface, and when the platform has no name for it. */
export function languageNameIn(uiLang: string, code: string, englishName: string): string {
  if (uiLang === 'en') return englishName;
  if (!namers.has(uiLang)) {
    let namer: Intl.DisplayNames | null = null;
    try {
      namer = new Intl.DisplayNames([uiLang], { type: 'language', fallback: 'none' });
    } catch {
      // a platform without language names keeps the English ones
    }
    namers.set(uiLang, namer);
  }
  return namers.get(uiLang)?.of(code) ?? englishName;
}

/** The first of the preferred language tags that the interface speaks, by full tag or by its first part. */
export function pickUiLanguage(tags: ReadonlyArray<string | null | undefined> = []): string {
  for (const tag of tags) {
    const t = (tag ?? '').toLowerCase();
    if (UI_STRINGS.has(t)) return t;
    const primary = t.split('-', 1)[0] ?? '';
    if (UI_STRINGS.has(primary)) return primary;
  }
  return 'en';
}
