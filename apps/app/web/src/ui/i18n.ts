// The interface's 26 languages, their texts and the lookups over them.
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

export { UI_KEYS } from './strings/keys';
export type { UiKey, UiTable } from './strings/keys';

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
  ['en', en],
  ['hi', hi],
  ['bn', bn],
  ['ta', ta],
  ['te', te],
  ['kn', kn],
  ['ml', ml],
  ['gu', gu],
  ['pa', pa],
  ['mr', mr],
  ['ur', ur],
  ['ar', ar],
  ['he', he],
  ['fa', fa],
  ['zh', zh],
  ['ja', ja],
  ['ko', ko],
  ['th', th],
  ['vi', vi],
  ['id', id],
  ['ru', ru],
  ['es', es],
  ['fr', fr],
  ['de', de],
  ['pt', pt],
  ['tr', tr],
]);

export type UiValues = Readonly<Record<string, string | number>>;

const hasKey = (table: UiTable, key: string): key is UiKey => Object.hasOwn(table, key);

/** The text of `key` in `lang`; English when that language lacks it; the key itself when no table has it. */
export function uiString(lang: string, key: string, values?: UiValues): string {
  const table = UI_STRINGS.get(lang) ?? en;
  let text: string;
  if (hasKey(table, key)) {
    text = table[key];
  } else if (hasKey(en, key)) {
    text = en[key];
  } else {
    return key;
  }
  if (values !== undefined) {
    for (const [name, value] of Object.entries(values)) {
      // split/join: the name is replaced literally, never read as a pattern
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

export type UiStringFn = (key: UiKey, values?: UiValues) => string;

export function uiStringFor(lang: string): UiStringFn {
  return (key, values) => uiString(lang, key, values);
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
