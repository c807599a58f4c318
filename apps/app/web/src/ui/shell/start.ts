// Where the interface language comes from at start, and where it is kept.
import { pickUiLanguage, textDirection } from '../i18n';

export const UI_LANG_KEY = 'vtn.uiLang';

export function startLanguage(): string {
  let stored = '';
  try {
    stored = localStorage.getItem(UI_LANG_KEY) ?? '';
  } catch {
    // storage refused: fall back to the web view's languages
  }
  if (stored !== '') return stored;
  const preferred =
    navigator.languages !== undefined && navigator.languages.length > 0 ? navigator.languages : [navigator.language];
  return pickUiLanguage(preferred);
}

/** Keeps the choice for the next start and turns the page to the language's direction. */
export function applyLanguage(code: string): void {
  try {
    localStorage.setItem(UI_LANG_KEY, code);
  } catch {
    // the page still shows the language; it is only not remembered
  }
  document.documentElement.lang = code;
  document.documentElement.dir = textDirection(code);
}
