// The forms screen's own sentences, word for word.
import type { RefusedEdit } from '../../engine/pdf';
import { type SavedTo, savedPlace } from '../files';

export type { SavedTo } from '../files';

export const text = {
  enterUrl: 'Enter a form URL (https://…).',
  downloading: 'Downloading the form on-device (direct from the site, nothing proxied)…',
  notPdfOrImage: 'Downloaded, but it isn’t a PDF or image. Word/Excel from a URL isn’t supported yet.',
  noResults: 'No web results found. Try different terms, or paste a URL above.',
  imageNoFields: 'This image has no form fields — reading it with on-device OCR…',
  pdfNoFields: 'This PDF has no form fields — detecting them with on-device OCR…',
  nothingDetected: 'No fields could be detected automatically on this form.',
  legacyOffice: 'Legacy .doc/.xls (binary) aren’t supported — please save as .docx/.xlsx.',
  officeNoFields:
    'Couldn’t find fillable fields in this Word/Excel file (no named fields, table labels, or “Label:” lines matched your vault keys).',
  noAcroForm:
    'No AcroForm fields in this PDF (flat/scanned), so nothing was saved — use “Detect fields (OCR)” below to create them.',
  openFirst: 'Open or generate a PDF first.',
  demoLoaded:
    'Loaded a FLAT sample PDF (no form fields). Use “Detect fields (OCR)” below to create its fields and fill them from your vault.',
  detecting: 'Detecting fields with on-device OCR…',
  loadingTranslation: 'Loading the on-device translation model (the first run can take a minute)…',
  chooseProfile: 'Choose a profile first.',
  nothingTicked: 'Nothing ticked, so nothing was saved.',
  skipped: 'Skipped — nothing was saved.',
  savingLearned: 'Saving to your vault…',
} as const;

export const filledExisting = (total: number, filled: number, saved: SavedTo): string =>
  `This form already had ${total} field(s) — filled ${filled} from your vault; ${savedPlace(saved)}. Review & correct the values below before you finalize.`;

export const createdByOcr = (created: number, filled: number, saved: SavedTo): string =>
  `No form fields found — created ${created} by OCR and filled ${filled} from your vault; ${savedPlace(saved)}. Review & correct the values below before you finalize.`;

export const officeFilled = (filled: number, created: number, kind: string, summary: string): string =>
  `Filled ${filled} of ${created} field(s) from your vault; downloaded to your Downloads folder as filled.${kind} (numbered if that name was taken). (${summary}) — “Export as PDF” below to make a signable PDF.`;

export const officeExported = (kind: string, saved: SavedTo): string =>
  `Exported a PDF from the filled ${kind} (on-device, content export); ${savedPlace(saved)}. It’s previewed below and can be signed/submitted like any PDF.`;

export const filledExistingTool = (filled: number, total: number, saved: SavedTo): string =>
  `Filled ${filled} of ${total} existing form fields from the vault; ${savedPlace(saved)}.`;

export const nothingFilledTool = (total: number): string =>
  `None of this PDF’s ${total} form field(s) matched your vault, so nothing was saved.`;

export const detectedAndFilled = (note: string, created: number, filled: number, saved: SavedTo): string =>
  `${note === '' ? '' : `${note} `}Created ${created}, filled ${filled} from the vault; ${savedPlace(saved)}. Review & correct the values below — new values you type are offered for your vault.`;

export const applied = (saved: SavedTo): string =>
  `Applied your edits — ${savedPlace(saved)} and updated the saved version (on-device).`;

export const signed = (saved: SavedTo): string =>
  `Signed / annotated — flattened into the PDF and ${savedPlace(saved)}.`;

export const alreadyInLanguage = (language: string): string => `This form is already in your language (${language}).`;

// What runs, for the busy line.
export const busy = {
  filling: (name: string) => `Filling ${name === '' ? 'the form' : name} from your vault…`,
  office: (name: string) => `Filling ${name} from your vault…`,
  exporting: (kind: string) => `Exporting the filled ${kind} as a PDF…`,
  fillExisting: 'Filling the form’s own fields from your vault…',
  demo: 'Making the flat sample PDF…',
  applying: 'Applying your edits and saving the form again…',
  signing: 'Saving the signed copy…',
  saving: 'Saving…',
} as const;

export const savedToPastForms = (name: string, version: number): string =>
  `Saved “${name}” to Past forms (version ${version}, on-device).`;

export const translatedWhole = (language: string): string =>
  `Whole form shown in ${language} — on-device. Reading aid only: the file you save stays in the form's original language.`;

export const translationFailed = (error: string): string => `Translation failed: ${error}`;

export const learnSaveFailed = (label: string, error: string): string => `Couldn't save “${label}”: ${error}`;

export const learnSaved = (n: number): string =>
  `Saved ${n} new item(s) to your vault — they'll fill automatically next time.`;

export const pendingCount = (changes: number, fields: number): string =>
  `${changes} change(s) pending · ${fields} field(s)`;

/** Each Word/Excel field's name with a tick when the vault gave it a value, a dash when not. */
export const officeSummary = (fields: readonly { name: string; value: string | null }[]): string =>
  fields.map((f) => `${f.name}${f.value !== null && f.value !== '' ? ' ✓' : ' —'}`).join(', ');

/** A status with the values that could not be drawn named after it (their fields were left empty). */
export const withUndrawn = (sentence: string, undrawn: readonly { field: string; value: string }[] = []): string =>
  undrawn.length === 0
    ? sentence
    : `${sentence} Couldn’t draw ${undrawn.map((u) => `“${u.value}” (${u.field})`).join(', ')}: no font for ${undrawn.length === 1 ? 'its script was at hand, so that field was' : 'their scripts was at hand, so those fields were'} left empty.`;

const NOT_APPLIED_BECAUSE: Readonly<Record<RefusedEdit['reason'], string>> = {
  'too-long': 'longer than the field takes',
  'not-an-option': 'not one of its choices',
  'no-such-field': 'the form has no such field',
  'takes-no-value': 'the field takes no value',
  refused: 'the field did not take it',
};

/** A status with the edits that were not written named after it (their fields keep what they held). */
export const withRefused = (sentence: string, refused: readonly RefusedEdit[] = []): string =>
  refused.length === 0
    ? sentence
    : `${sentence} Not applied, left as before: ${refused.map((r) => `“${r.value}” for ${r.field} (${NOT_APPLIED_BECAUSE[r.reason]})`).join(', ')}.`;

/** A status with the recogniser's note (read in English instead of the fill language) before it. */
export const withNote = (sentence: string, note: string | undefined): string =>
  note === undefined || note === '' ? sentence : `${note} ${sentence}`;
