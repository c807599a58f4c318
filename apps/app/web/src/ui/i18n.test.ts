import { describe, expect, it } from 'vitest';
import { pickUiLanguage, textDirection, UI_KEYS, UI_LANGUAGES, UI_STRINGS, uiString, uiStringFor } from './i18n';

// The keys the screens of this program show; the others belong to the companion and the download page.
const SCREEN_KEYS = [
  'lang.choose',
  'lang.ui',
  'lang.hint',
  'action.save',
  'action.cancel',
  'unlock.title',
  'unlock.placeholder',
  'unlock.button',
  'unlock.note',
  'lock.button',
  'tab.profile',
  'tab.forms',
  'tab.past',
  'tab.docs',
  'privacy.body',
  'lang.fill',
  'backup.exportEncrypted',
  'profile.add',
  'profile.remove',
  'profile.removeYes',
  'profile.removeConfirm',
  'profile.removePassWrong',
  'forms.fillExisting',
  'companion.register',
  'sign.text',
  'action.edit',
  'action.remove',
  'forms.redownload',
  'lang.fillHint',
] as const;

const placeholdersOf = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('the catalogue', () => {
  it('has the 26 languages in order, one table each, in the same order', () => {
    expect(UI_LANGUAGES.map(([code]) => code).join(' ')).toBe(
      'en hi bn ta te kn ml gu pa mr ur ar he fa zh ja ko th vi id ru es fr de pt tr',
    );
    expect([...UI_STRINGS.keys()]).toEqual(UI_LANGUAGES.map(([code]) => code));
  });

  it('has 93 keys', () => {
    expect(new Set(UI_KEYS).size).toBe(93);
  });

  it.each([...UI_STRINGS.entries()])('%s: every key in catalogue order, each a non-empty text', (_code, table) => {
    expect(Object.keys(table)).toEqual([...UI_KEYS]);
    for (const key of UI_KEYS) expect(table[key].trim(), key).not.toBe('');
    expect(table['app.name']).toBe('Veltrane');
  });

  it.each([...UI_STRINGS.entries()].filter(([code]) => code !== 'en'))(
    '%s: a translation, not English, for the texts the screens show',
    (_code, table) => {
      const en = UI_STRINGS.get('en')!;
      const same = SCREEN_KEYS.filter((key) => table[key] === en[key]);
      // a few words are the same in some languages ("Guide" in French, "Text" in German)
      expect(same.length, `copied from English: ${same.join(', ')}`).toBeLessThanOrEqual(3);
    },
  );

  it.each([...UI_STRINGS.entries()])('%s: the same placeholders as English', (_code, table) => {
    const en = UI_STRINGS.get('en')!;
    for (const key of UI_KEYS) expect(placeholdersOf(table[key]), key).toEqual(placeholdersOf(en[key]));
    expect(placeholdersOf(table['profile.removeConfirm'])).toEqual(['name']);
    expect(placeholdersOf(table['fill.done'])).toEqual(['n']);
  });
});

describe('uiString', () => {
  it.each([
    ['fr', 'tab.docs', 'Guide'],
    ['xx', 'tab.docs', 'Guide'],
    ['de', 'lock.button', 'Sperren'],
    ['ar', 'lang.choose', 'اختر لغتك'],
    ['en', 'no.such.key', 'no.such.key'],
    ['ja', 'no.such.key', 'no.such.key'],
    ['', 'unlock.button', 'Unlock'],
    ['constructor', 'unlock.button', 'Unlock'],
  ])('%s / %s → %s', (lang, key, text) => {
    expect(uiString(lang, key)).toBe(text);
  });

  it('puts the name between the quotation marks; without values the braces stay', () => {
    expect(uiString('en', 'profile.removeConfirm', { name: 'Ada Lovelace' })).toBe(
      'Permanently delete “Ada Lovelace” and every detail and saved form under it? This cannot be undone.',
    );
    expect(uiString('en', 'profile.removeConfirm')).toContain('“{name}”');
  });

  it.each([
    ['a name with pattern characters', { name: '$& (.*) $1' }, 'Permanently delete “$& (.*) $1”'],
    ['each replacement works on the text the earlier ones left', { name: '{n}', n: 5 }, 'Permanently delete “5”'],
    ['a value for a name the text lacks changes nothing', { other: 'x' }, 'Permanently delete “{name}”'],
  ])('replaces literally: %s', (_what, values, start) => {
    expect(uiString('en', 'profile.removeConfirm', values).startsWith(start)).toBe(true);
  });

  it('turns numbers into text and replaces every occurrence', () => {
    expect(uiString('en', 'fill.done', { n: 12 })).toBe('Filled 12 fields.');
    expect(uiString('ru', 'learn.saved', { n: 3 })).toBe('Сохранено в хранилище: 3.');
  });

  it('keeps a key that no table has as it is, placeholders included', () => {
    expect(uiString('en', 'x.{name}', { name: 'Ada' })).toBe('x.{name}');
  });

  it('uiStringFor binds the language', () => {
    const t = uiStringFor('es');
    expect(t('tab.past')).toBe('Formularios anteriores');
    expect(t('profile.removeConfirm', { name: 'Ana' })).toContain('«Ana»');
  });
});

describe('pickUiLanguage', () => {
  it.each<[string, Array<string | null | undefined>, string]>([
    ['EN-gb', ['EN-gb'], 'en'],
    ['zh-Hant-TW', ['zh-Hant-TW'], 'zh'],
    ['nl, then de-AT', ['nl', 'de-AT'], 'de'],
    ['pt-BR, then en', ['pt-BR', 'en'], 'pt'],
    ['zh-TW alone', ['zh-TW'], 'zh'],
    ['only languages the interface lacks', ['nl', 'sv-SE', 'el'], 'en'],
    ['an absent entry passed over', [undefined, null, 'fr-CA'], 'fr'],
    ['an empty list', [], 'en'],
    ['an empty tag', [''], 'en'],
  ])('%s', (_what, tags, code) => {
    expect(pickUiLanguage(tags)).toBe(code);
  });

  it('has an empty list as default', () => {
    expect(pickUiLanguage()).toBe('en');
  });
});

describe('textDirection', () => {
  it.each([
    ['ar', 'rtl'],
    ['he', 'rtl'],
    ['ur', 'rtl'],
    ['fa', 'rtl'],
    ['hi', 'ltr'],
    ['en', 'ltr'],
    ['xx', 'ltr'],
    ['AR', 'ltr'],
  ])('%s → %s', (code, dir) => {
    expect(textDirection(code)).toBe(dir);
  });
});
