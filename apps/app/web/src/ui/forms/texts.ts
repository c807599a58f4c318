// The forms screen's own sentences, word for word.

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
  noAcroForm: 'No AcroForm fields in this PDF (flat/scanned) — use “Make fillable” below to create them.',
  openFirst: 'Open or generate a PDF first.',
  detecting: 'Detecting fields with on-device OCR…',
  demoLoaded: 'Loaded a FLAT sample PDF (no form fields). Pick the Passport form above, then “Make fillable & fill”.',
  applied: 'Applied your edits — re-exported filled.pdf and updated the saved version (on-device).',
  signed: 'Signed / annotated — flattened into the PDF and saved to your Desktop.',
  alreadyEnglish: 'This form is already in your language (English).',
  loadingTranslation: 'Loading the on-device translation model (the first run can take a minute)…',
  chooseProfile: 'Choose a profile first.',
  nothingTicked: 'Nothing ticked, so nothing was saved.',
  skipped: 'Skipped — nothing was saved.',
} as const;

export const filledExisting = (total: number, filled: number): string =>
  `This form already had ${total} field(s) — filled ${filled} from your vault; saved to your Desktop. Review & correct the values below before you finalize.`;

export const createdByOcr = (created: number, filled: number): string =>
  `No form fields found — created ${created} by OCR and filled ${filled} from your vault; saved to your Desktop. Review & correct the values below before you finalize.`;

export const officeFilled = (filled: number, created: number, kind: string, summary: string): string =>
  `Filled ${filled} of ${created} field(s) from your vault; exported filled.${kind}. (${summary}) — “Export as PDF” below to make a signable PDF.`;

export const officeExported = (kind: string): string =>
  `Exported a PDF from the filled ${kind} (on-device, content export). It’s previewed below and can be signed/submitted like any PDF.`;

export const filledExistingTool = (filled: number, total: number): string =>
  `Filled ${filled} of ${total} existing form fields from the vault; downloaded filled.pdf.`;

export const detectedAndFilled = (note: string, created: number, filled: number): string =>
  `${note} Created ${created}, filled ${filled} from the vault; saved to your Desktop. Review & correct the values below — anything new you type is remembered for next time.`;

export const savedToPastForms = (name: string, version: number): string =>
  `Saved “${name}” to Past forms (version ${version}, on-device).`;

export const desktopFallback = (error: string): string =>
  `Couldn’t save to your Desktop (${error}) — saved to your Downloads folder instead.`;

export const translatedWhole = (language: string): string =>
  `Whole form shown in ${language} — on-device. Reading aid only: the file you save stays in the form's original language.`;

export const translationFailed = (error: string): string => `Translation failed: ${error}`;

export const learnSaveFailed = (label: string, error: string): string => `Couldn't save “${label}”: ${error}`;

export const learnSaved = (n: number): string => `Saved ${n} new item(s) to your vault — they'll fill automatically next time.`;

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

/** A status with the recogniser's note (read in English instead of the fill language) before it. */
export const withNote = (sentence: string, note: string | undefined): string =>
  note === undefined || note === '' ? sentence : `${note} ${sentence}`;
