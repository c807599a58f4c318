// Every screen, drawn in each interface language other than English, shows none of the English interface texts:
// a text written into a component instead of the string tables would show here. Status lines, which stay English,
// are left empty; the form's and the person's own data are the words listed in DATA_WORDS.
import type { ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { FormFieldInfo } from '../engine/pdf';
import { BackupSection } from './backup/BackupSection';
import type { DataPoint, Profile, SavedFormSummary } from './commands';
import { CompanionSection } from './companion/CompanionSection';
import { FormsTab } from './forms/FormsTab';
import type { FormsFlows } from './forms/flows';
import { type FormsState, initialForms } from './forms/state';
import type { FormsScreen } from './forms/useForms';
import { GuideSection } from './guide/GuideSection';
import { SCREEN_KEYS, SCREEN_STRINGS, UI_LANGUAGES, type UiStringFn, uiStringFor } from './i18n';
import { Pager } from './page-canvas/Pager';
import { PastFormsSection } from './past/PastFormsSection';
import { ProfilesSection, type ProfilesProps } from './profiles/ProfilesSection';
import { plainText } from './rich';
import { ErrorLine, LanguageRow, SavedFileBanner, TabBar, TitleRow } from './shell/Frame';
import { LockScreen } from './shell/LockScreen';
import { SignPad } from './sign-pad/SignPad';
import { Toolbar, type ToolbarProps } from './sign-pad/Toolbar';
import { TypingBox } from './sign-pad/TypingBox';
import { UpdateBanner } from './update/UpdateBanner';
import type { VaultOps } from './vault/useVault';
import { VaultSection } from './vault/VaultSection';

const noop = () => {};
const later = async () => {};
// Callbacks the drawing never calls: any name gives a function that does nothing.
const inert = <T extends object>(): T => new Proxy({}, { get: () => noop }) as T;

const PICTURE = 'data:image/png;base64,iVBORw0KGgo=';
const points: DataPoint[] = [
  { key: 'full_name', value: 'Ada Lovelace' },
  { key: 'signature', value: PICTURE },
];
const fields: FormFieldInfo[] = [
  { name: 'full_name', label: 'Full name', kind: 'text', value: 'Ada Lovelace' },
  { name: 'country', label: 'Country', kind: 'dropdown', value: '', options: ['India'] },
  { name: 'agree', label: 'Agree', kind: 'check', value: 'Off' },
];
const saved = (signed: boolean): SavedFormSummary => ({
  instance_id: `brought:p1:${String(signed)}`,
  name: 'w4.pdf',
  version_no: 2,
  saves: 3,
  created_at: 1_700_000_000,
  fields_filled: 7,
  fields_total: 9,
  signed,
});
const profiles: Profile[] = [{ id: 'p1', name: 'Ada Lovelace' } as Profile];

// The person's and the form's own words, and names every language keeps (file types, the search service, key names).
const DATA_WORDS = new Set([
  'Ada',
  'Lovelace',
  'Full',
  'name',
  'Country',
  'India',
  'Agree',
  'w4',
  'pdf',
  'full_name',
  'signature',
  'profile_photo',
  'passport_image',
  'PDF',
  'OCR',
  'URL',
  'Web',
  'ID',
  'Word',
  'Excel',
  'DuckDuckGo',
  'Ed25519',
  'chrome',
  'extensions',
  'filled',
  'server',
  'share',
  'abcdef',
  'https',
  'example',
  'gov',
  'forms',
  'form',
  'Veltrane',
  'home',
  'Desktop',
  'tmp',
  'blob',
  'v2',
  'King',
  // the letter that stands for the text tool
  'T',
]);

function vault(over: Partial<VaultOps>): VaultOps {
  return {
    editingKey: null,
    editValue: '',
    newKey: '',
    newValue: '',
    imageKey: '',
    importedFields: [],
    importedImage: null,
    importNote: null,
    saveImage: true,
    progress: null,
    cameraOn: false,
    stream: null,
    set: inert<VaultOps['set']>(),
    addDataPoint: later,
    addImageDataPoint: later,
    startEdit: noop,
    endEdit: noop,
    saveEdit: later,
    removeDataPoint: later,
    importIdImage: later,
    saveImportedFields: later,
    startCamera: later,
    stopCamera: noop,
    captureFrame: later,
    resetWork: noop,
    ...over,
  };
}

const forms = (over: Partial<FormsState>): FormsScreen => ({
  state: { ...initialForms, ...over },
  dispatch: noop,
  set: noop,
  flows: inert<FormsFlows>(),
});

const removal: ProfilesProps = {
  t: uiStringFor('en'),
  profiles,
  chosen: 'p1',
  onChoose: noop,
  newName: '',
  onNewName: noop,
  onAdd: noop,
  removalOpen: true,
  onOpenRemoval: noop,
  removalPassphrase: '',
  onRemovalPassphrase: noop,
  removalFailed: true,
  onRemove: noop,
  onCancelRemove: noop,
};

const toolbar = (t: UiStringFn): ToolbarProps => ({
  ...inert<ToolbarProps>(),
  t,
  tool: 'pen',
  pendingStamp: null,
  colour: '#000000',
  size: 3,
  stamps: [{ key: 'signature', src: PICTURE }],
  hasSelection: true,
  exporting: false,
});

const doc = new Uint8Array([37, 80, 68, 70]);
const formsTabProps = { dataPoints: points, fillLanguage: 'hi', fillLanguageName: 'हिन्दी', onError: noop };

// Each screen in the states that show its texts.
const SCREENS: Array<[string, (t: UiStringFn, lang: string) => ReactElement]> = [
  [
    'lock screen, first start',
    (t) => (
      <LockScreen
        t={t}
        uiLang="en"
        onUiLang={noop}
        hasPassphrase={false}
        lockInput=""
        onLockInput={noop}
        lockError=""
        onSubmit={noop}
      />
    ),
  ],
  [
    'title row, languages, error line, saved-file banners and tabs',
    (t, lang) => (
      <>
        <TitleRow t={t} onLock={noop} />
        <LanguageRow t={t} uiLang={lang} onUiLang={noop} fillLang="hi" onFillLang={noop} />
        <ErrorLine t={t} text="·" onDismiss={noop} />
        <SavedFileBanner t={t} path="/home/ada/Desktop/w4.pdf" onDismiss={noop} />
        <SavedFileBanner t={t} path="/tmp/w4.pdf" onDismiss={noop} />
        <TabBar t={t} current="setup" enabled={() => true} onTab={noop} />
      </>
    ),
  ],
  ['profiles, none yet', (t) => <ProfilesSection {...removal} t={t} profiles={[]} chosen={null} />],
  ['profiles, removing one', (t) => <ProfilesSection {...removal} t={t} />],
  ['vault, empty', (t) => <VaultSection t={t} profileName="Ada Lovelace" dataPoints={[]} vault={vault({})} />],
  [
    'vault, editing, reading and importing',
    (t) => (
      <VaultSection
        t={t}
        profileName="Ada Lovelace"
        dataPoints={points}
        vault={vault({
          editingKey: 'full_name',
          editValue: 'Ada',
          cameraOn: true,
          progress: 40,
          importedFields: [{ ontology_key: 'full_name', value: 'Ada Lovelace' }],
          importedImage: { url: PICTURE, key: 'passport_image', label: 'Passport' },
        })}
      />
    ),
  ],
  [
    'vault, not editing',
    (t) => <VaultSection t={t} profileName="Ada Lovelace" dataPoints={points} vault={vault({})} />,
  ],
  [
    'backup',
    (t) => <BackupSection t={t} passphrase="" onPassphrase={noop} status="" busy="" onExport={noop} onImport={noop} />,
  ],
  [
    'forms, choosing',
    (t) => (
      <FormsTab
        t={t}
        forms={forms({ results: [{ title: 'w4', url: 'https://example.gov/w4.pdf' }] })}
        {...formsTabProps}
      />
    ),
  ],
  ['forms, searching', (t) => <FormsTab t={t} forms={forms({ searching: true })} {...formsTabProps} />],
  [
    'forms, a form with the tools open and an Office result',
    (t) => (
      <FormsTab
        t={t}
        forms={forms({ doc, chooserOpen: true, toolsOpen: true, office: { data: doc, kind: 'docx' } })}
        {...formsTabProps}
      />
    ),
  ],
  [
    'forms, reviewing with new values and a translation',
    (t) => (
      <FormsTab
        t={t}
        forms={forms({
          doc,
          reviewFields: fields,
          edits: new Map([['full_name', 'Ada King']]),
          translatedLabels: { full_name: '·' },
          translatedValues: { full_name: '·' },
        })}
        {...formsTabProps}
      />
    ),
  ],
  [
    'forms, reviewing in the form’s own language',
    (t) => (
      <FormsTab
        t={t}
        forms={forms({ doc, chooserOpen: true, reviewFields: fields })}
        {...formsTabProps}
        fillLanguage="en"
      />
    ),
  ],
  [
    'sign pad, asked for a picture the vault lacks',
    (t) => <SignPad t={t} pdfBytes={doc} stamps={[]} onExport={noop} onClose={noop} start="signature" />,
  ],
  [
    'sign pad, a picture in hand',
    (t) => (
      <SignPad
        t={t}
        pdfBytes={doc}
        stamps={[{ key: 'signature', src: PICTURE }]}
        onExport={noop}
        onClose={noop}
        start="image"
      />
    ),
  ],
  ['sign pad tools, a picture selected', (t) => <Toolbar {...toolbar(t)} />],
  [
    'the pager and the typing box',
    (t) => (
      <>
        <Pager t={t} page={1} pageCount={3} onTurn={noop} />
        <TypingBox
          t={t}
          typing={{ x: 1, y: 1, text: '' }}
          colour="#000000"
          size={3}
          onChange={noop}
          onCommit={noop}
          onCancel={noop}
        />
      </>
    ),
  ],
  [
    'past forms, none',
    (t, lang) => <PastFormsSection t={t} lang={lang} forms={[]} status="" busy="" onRedownload={noop} onSign={noop} />,
  ],
  [
    'past forms, signed and not',
    (t, lang) => (
      <PastFormsSection
        t={t}
        lang={lang}
        forms={[saved(true), saved(false)]}
        status=""
        busy=""
        onRedownload={noop}
        onSign={noop}
      />
    ),
  ],
  ['companion', (t) => <CompanionSection t={t} extensionId="" onExtensionId={noop} status="" onRegister={noop} />],
  ['guide, video missing', (t) => <GuideSection t={t} videoUrl={null} status="" onLoad={noop} />],
  ['guide, video ready', (t) => <GuideSection t={t} videoUrl="blob:v2" status="" onLoad={noop} />],
  [
    'update banner',
    (t) => (
      <>
        <UpdateBanner t={t} version="2" installing={false} onInstall={noop} onLater={noop} />
        <UpdateBanner t={t} version="2" installing onInstall={noop} onLater={noop} />
      </>
    ),
  ],
];

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', '#x27': "'", nbsp: ' ' };
const decode = (text: string) =>
  text.replace(/&(amp|lt|gt|quot|#x27|nbsp);/g, (_m, name: string) => ENTITIES[name] ?? '');

/** What a person reads or hears of the markup: its text, and the placeholders, tooltips and names of its elements.
 * The language selects are left out: each language is listed under its own name. */
function shownTexts(markup: string): string[] {
  const page = markup.replace(/<option[^>]* lang="[^"]*"[^>]*>[^<]*<\/option>/g, '');
  const said = [...page.matchAll(/\s(?:placeholder|title|aria-label|alt)="([^"]*)"/g)].map((m) => decode(m[1] ?? ''));
  // words marked inside a sentence stay in it; every other element stands apart
  const text = decode(page.replace(/<\/?(?:b|strong|em|i|code|bdi|span)(?:\s[^>]*)?>/g, '').replace(/<[^>]*>/g, '\n'));
  return [...said, ...text.split('\n')].map((s) => s.trim()).filter((s) => s !== '');
}

// Words only: the punctuation around them differs between the table and the page.
const words = (text: string) =>
  text
    .replace(/[^\p{L}\p{N}'’ ]+/gu, ' ')
    .replace(/\s+/g, ' ')
    .trim();

// The runs of English an English text is made of, between its placeholders: two words or more, so a word that a
// language shares with English ("Excel", "Page") is not taken for one.
const englishRuns = [
  ...new Set(
    SCREEN_KEYS.flatMap((key) =>
      plainText(SCREEN_STRINGS.get('en')![key])
        .split(/\{\w+\}/)
        .map(words)
        .filter((run) => /[A-Za-z]{2,}\W+[A-Za-z]{2,}/.test(run)),
    ),
  ),
];

// Interface languages written in a script other than Latin: no Latin word at all beyond the listed ones.
const NON_LATIN = [
  'hi',
  'bn',
  'ta',
  'te',
  'kn',
  'ml',
  'gu',
  'pa',
  'mr',
  'ur',
  'ar',
  'he',
  'fa',
  'zh',
  'ja',
  'ko',
  'th',
  'ru',
];

const draw = (lang: string, screen: (t: UiStringFn, lang: string) => ReactElement) =>
  shownTexts(renderToStaticMarkup(screen(uiStringFor(lang), lang)));

beforeAll(() => {
  // The vault table measures the page it is drawn in.
  vi.stubGlobal('window', { scrollY: 0, innerHeight: 800, innerWidth: 1200 });
});

describe('the screens in every interface language', () => {
  it('draw the English texts in English, so the check below has something to find', () => {
    const english = SCREENS.flatMap(([, screen]) => draw('en', screen))
      .map(words)
      .join('\n');
    const found = englishRuns.filter((run) => english.includes(run));
    expect(found.length).toBeGreaterThan(englishRuns.length * 0.8);
  });

  const languages = UI_LANGUAGES.map(([code]) => code).filter((code) => code !== 'en');
  it.each(languages)('%s: no screen shows an English interface text', (lang) => {
    const left: Record<string, string[]> = {};
    for (const [what, screen] of SCREENS) {
      const shown = draw(lang, screen);
      const all = shown.map(words).join('\n');
      const found = englishRuns.filter((run) => all.includes(run));
      if (NON_LATIN.includes(lang)) {
        found.push(...shown.flatMap((s) => s.match(/[A-Za-z][\w’']*/g) ?? []).filter((word) => !DATA_WORDS.has(word)));
      }
      if (found.length > 0) left[what] = found;
    }
    expect(left).toEqual({});
  });
});
