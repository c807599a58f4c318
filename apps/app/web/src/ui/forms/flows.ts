// The forms screen's operations: each reads the latest state, calls the engine and the backend, and writes
// its results back through the reducer. React-free, so the flows run the same in a test with fakes.
import type { Dispatch } from 'react';
import type { DetectedFieldInput, FillableResult, FormFieldInfo, ListedFillResult, PdfBytes } from '../../engine/pdf';
import { byteArray, bytesOf, type Call, type DataPoint, errorText } from '../commands';
import { pdfDownloadName } from '../files';
import { downloadKind, isImageFile, nameFromAddress, officeNameKind, signedName } from './names';
import { filledCount, learnRows, shownValue, translatableValue } from './review';
import type { FormsAction, FormsState } from './state';
import * as say from './texts';

/** The engine operations the screen uses; the heavy ones are loaded on first need. */
export interface Engines {
  /** With the filled form's fields where the engine read them from the filled document. */
  fillPdfForm(bytes: PdfBytes, values: ReadonlyMap<string, string>): Promise<ListedFillResult>;
  listFormFields(bytes: PdfBytes): Promise<FormFieldInfo[]>;
  /** The bytes carry the values that could not be drawn. */
  applyFieldEdits(
    bytes: PdfBytes,
    edits: ReadonlyMap<string, string>,
  ): Promise<Uint8Array & { unencodable?: readonly { field: string; value: string }[] }>;
  makeFillable(bytes: PdfBytes, fields: readonly DetectedFieldInput[], values: ReadonlyMap<string, string>): Promise<FillableResult>;
  imageToPdf(bytes: PdfBytes, type: string): Promise<Uint8Array>;
  makeDemoFlatPdf(): Promise<Uint8Array>;
  detectFieldsByOcr(
    bytes: PdfBytes,
    status: (text: string) => void,
    language: string,
  ): Promise<{ fields: DetectedFieldInput[]; note: string; fallback?: string }>;
  fillOfficeForm(
    bytes: Uint8Array,
    kind: 'docx' | 'xlsx',
    values: ReadonlyMap<string, string>,
  ): Promise<{ created: number; filled: number; data: Uint8Array; fields: { name: string; value: string | null }[] }>;
  officeToPdf(bytes: Uint8Array, kind: 'docx' | 'xlsx'): Promise<Uint8Array>;
  translateText(text: string, from: string, to: string, status: (text: string) => void): Promise<string>;
}

/** What the screen takes from the shell, read afresh at every step. */
export interface ShellLink {
  profileId: string | null;
  dataPoints: DataPoint[];
  fillLanguage: string;
  fillLanguageName: string;
  loadDataPoints: (id: string) => Promise<void>;
  refreshSavedForms: (id: string) => Promise<void>;
  showError: (text: string) => void;
  setSavedPath: (path: string) => void;
  setPastStatus: (text: string) => void;
}

export interface FormsEnv {
  call: Call;
  engines: Engines;
  state: () => FormsState;
  dispatch: Dispatch<FormsAction>;
  shell: () => ShellLink;
  download: (bytes: Uint8Array, name: string, type: string) => void;
}

const OFFICE_TYPES = {
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
} as const;

export function makeFlows(env: FormsEnv) {
  const { call, engines, dispatch } = env;
  const set = (patch: Extract<FormsAction, { type: 'set' }>['patch']) => dispatch({ type: 'set', patch });
  const status = (text: string) => set({ status: text });
  const fail = (err: unknown) => env.shell().showError(errorText(err));
  const values = () => new Map(env.shell().dataPoints.map((p) => [p.key, p.value] as const));

  // The preview follows the current document on its own whenever it is on screen, so no step waits for a
  // drawing that the review would hide at once, and a page that cannot be drawn never stops a fill.
  const showDocument = (bytes: Uint8Array) => set({ doc: bytes });

  const saveToDesktopOrDownload = async (bytes: Uint8Array, name: string): Promise<string | undefined> => {
    try {
      const path = await call('save_to_desktop', { bytes: byteArray(bytes), filename: name });
      env.shell().setSavedPath(path);
      return path;
    } catch (err) {
      env.download(bytes, pdfDownloadName(name), 'application/pdf');
      env.shell().showError(say.desktopFallback(errorText(err)));
      return undefined;
    }
  };

  const saveToPastForms = async (name: string, filled: number, total: number, bytes: Uint8Array) => {
    const shell = env.shell();
    const profileId = shell.profileId;
    if (profileId === null) return;
    try {
      const saved = await call('save_brought_form', {
        profileId,
        name,
        fieldsFilled: filled,
        fieldsTotal: total,
        pdf: byteArray(bytes),
      });
      await shell.refreshSavedForms(profileId);
      shell.setPastStatus(say.savedToPastForms(name, saved.version_no));
    } catch (err) {
      fail(err);
    }
  };

  // Unreadable fields empty the review and leave the rest as it was.
  const reviewOf = async (bytes: Uint8Array, name: string): Promise<FormsAction> => {
    try {
      return { type: 'review', fields: await engines.listFormFields(bytes), name };
    } catch {
      return { type: 'reviewUnreadable' };
    }
  };

  const openReview = async (bytes: Uint8Array, name: string) => dispatch(await reviewOf(bytes, name));

  const fillBroughtForm = async (pdf: Uint8Array, isImage: boolean, name: string) => {
    // The brought form becomes current where it is what the person looks at (while text recognition reads it,
    // or when it cannot be filled); a form with fields goes straight to its filled copy.
    try {
      const result = await engines.fillPdfForm(pdf, values());
      if (result.total > 0) {
        // The backend writes the file while the review shows; the filled form and its review show together, so
        // the live view draws the page once. The fields come with the fill: the saved bytes need no second parse.
        const saved = saveToDesktopOrDownload(result.data, name || 'filled');
        const review: FormsAction =
          result.fields !== undefined ? { type: 'review', fields: result.fields, name } : await reviewOf(result.data, name);
        showDocument(result.data);
        dispatch(review);
        await saved;
        status(say.withUndrawn(say.filledExisting(result.total, result.filled), result.unencodable));
        await saveToPastForms(name, result.filled, result.total, result.data);
        return;
      }
      showDocument(pdf);
      status(isImage ? say.text.imageNoFields : say.text.pdfNoFields);
      const { fields, fallback } = await engines.detectFieldsByOcr(pdf, status, env.shell().fillLanguage);
      if (fields.length === 0) {
        status(say.withNote(say.text.nothingDetected, fallback));
        return;
      }
      const made = await engines.makeFillable(pdf, fields, values());
      showDocument(made.data);
      await saveToDesktopOrDownload(made.data, name || 'filled');
      status(say.withNote(say.createdByOcr(made.created, made.filled), fallback));
      await openReview(made.data, name);
      await saveToPastForms(name, made.filled, made.created, made.data);
    } catch (err) {
      showDocument(pdf);
      fail(err);
    }
  };

  const fillOfficeFile = async (file: File) => {
    const kind = officeNameKind(file.name);
    if (kind === 'legacy' || kind === null) {
      status(say.text.legacyOffice);
      return;
    }
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const result = await engines.fillOfficeForm(bytes, kind, values());
      if (result.created === 0) {
        status(say.text.officeNoFields);
        return;
      }
      set({ doc: null });
      env.download(result.data, `filled.${kind}`, OFFICE_TYPES[kind]);
      set({ office: { data: result.data, kind } });
      status(say.officeFilled(result.filled, result.created, kind, say.officeSummary(result.fields)));
    } catch (err) {
      fail(err);
    }
  };

  const bringFile = async (file: File) => {
    set({ status: '', office: null });
    env.shell().showError('');
    if (officeNameKind(file.name) !== null) {
      await fillOfficeFile(file);
      return;
    }
    let pdf: Uint8Array;
    const isImage = isImageFile(file.type, file.name);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      pdf = isImage ? await engines.imageToPdf(bytes, file.type) : bytes;
    } catch (err) {
      fail(err);
      return;
    }
    await fillBroughtForm(pdf, isImage, file.name);
  };

  const fetchAndFill = async (given?: string) => {
    const address = (given ?? env.state().urlInput).trim();
    if (address === '') {
      status(say.text.enterUrl);
      return;
    }
    env.shell().showError('');
    set({ office: null, status: say.text.downloading });
    try {
      const bytes = bytesOf(await call('download_form', { url: address }));
      const kind = downloadKind(bytes);
      if (kind === null) {
        status(say.text.notPdfOrImage);
        return;
      }
      const pdf = kind === 'pdf' ? bytes : await engines.imageToPdf(bytes, kind === 'png' ? 'image/png' : 'image/jpeg');
      await fillBroughtForm(pdf, kind !== 'pdf', nameFromAddress(address));
    } catch (err) {
      fail(err);
    }
  };

  const searchForms = async () => {
    const query = env.state().query.trim();
    if (query === '') return;
    env.shell().showError('');
    set({ searching: true, results: [] });
    try {
      const results = await call('web_search', { query });
      set({ results });
      if (results.length === 0) status(say.text.noResults);
    } catch (err) {
      fail(err);
    } finally {
      set({ searching: false });
    }
  };

  const exportOfficeAsPdf = async () => {
    const office = env.state().office;
    if (office === null) return;
    try {
      const bytes = await engines.officeToPdf(office.data, office.kind);
      showDocument(bytes);
      await saveToDesktopOrDownload(bytes, 'filled');
      status(say.officeExported(office.kind));
    } catch (err) {
      fail(err);
    }
  };

  const fillExistingFields = async () => {
    const doc = env.state().doc;
    if (doc === null) return;
    try {
      const result = await engines.fillPdfForm(doc, values());
      await saveToDesktopOrDownload(result.data, 'filled');
      status(
        result.total === 0
          ? say.text.noAcroForm
          : say.withUndrawn(say.filledExistingTool(result.filled, result.total), result.unencodable),
      );
    } catch (err) {
      fail(err);
    }
  };

  const detectAndFill = async () => {
    const doc = env.state().doc;
    if (doc === null) {
      status(say.text.openFirst);
      return;
    }
    try {
      status(say.text.detecting);
      const { fields, note } = await engines.detectFieldsByOcr(doc, status, env.shell().fillLanguage);
      const made = await engines.makeFillable(doc, fields, values());
      showDocument(made.data);
      await saveToDesktopOrDownload(made.data, 'detected-filled');
      status(say.detectedAndFilled(note, made.created, made.filled));
      await openReview(made.data, 'detected-filled');
    } catch (err) {
      fail(err);
    }
  };

  const loadDemoFlatForm = async () => {
    set({ office: null });
    try {
      const bytes = await engines.makeDemoFlatPdf();
      showDocument(bytes);
      status(say.text.demoLoaded);
    } catch (err) {
      fail(err);
    }
  };

  const applyEdits = async () => {
    const { doc, edits, formName, reviewFields } = env.state();
    if (doc === null || edits.size === 0) return;
    try {
      const bytes = await engines.applyFieldEdits(doc, edits);
      showDocument(bytes);
      await saveToDesktopOrDownload(bytes, formName || 'filled');
      const before = reviewFields.length;
      const review = await reviewOf(bytes, formName);
      dispatch(review);
      // The count reads the listing the review got; only an unreadable one is asked again, for its error.
      const count = filledCount(review.type === 'review' ? review.fields : await engines.listFormFields(bytes));
      await saveToPastForms(formName || 'form', count, before, bytes);
      status(say.withUndrawn(say.text.applied, bytes.unencodable));
    } catch (err) {
      fail(err);
    }
  };

  const translateReview = async () => {
    const shell = env.shell();
    const to = shell.fillLanguage;
    if (to === 'en') {
      set({ translationStatus: say.text.alreadyEnglish });
      return;
    }
    dispatch({ type: 'clearTranslation' });
    set({ translationStatus: say.text.loadingTranslation });
    const progress = (text: string) => set({ translationStatus: text });
    const { reviewFields, edits } = env.state();
    try {
      for (const field of reviewFields) {
        if (field.label !== '') {
          const label = await engines.translateText(field.label, 'en', to, progress);
          dispatch({ type: 'translation', side: 'label', name: field.name, text: label });
        }
        const value = translatableValue(shownValue(field, edits));
        if (value !== null) {
          const translated = await engines.translateText(value, 'en', to, progress);
          dispatch({ type: 'translation', side: 'value', name: field.name, text: translated });
        }
      }
      set({ translationStatus: say.translatedWhole(shell.fillLanguageName || to) });
    } catch (err) {
      set({ translationStatus: say.translationFailed(errorText(err)) });
    }
  };

  const saveLearnedValues = async () => {
    const shell = env.shell();
    const profileId = shell.profileId;
    if (profileId === null) {
      set({ learnStatus: say.text.chooseProfile });
      return;
    }
    const { edits, reviewFields, learnSkips } = env.state();
    const rows = learnRows(edits, reviewFields, shell.dataPoints).filter((row) => !learnSkips.has(row.key));
    let saved = 0;
    for (const row of rows) {
      try {
        await call('upsert_data_point', { profileId, key: row.key, value: row.value });
        saved += 1;
      } catch (err) {
        set({ learnStatus: say.learnSaveFailed(row.label, errorText(err)) });
        return;
      }
    }
    await shell.loadDataPoints(profileId);
    dispatch({ type: 'learnSaved', status: saved > 0 ? say.learnSaved(saved) : say.text.nothingTicked });
  };

  const notNow = () => {
    const shell = env.shell();
    const { edits, reviewFields } = env.state();
    dispatch({ type: 'learnSkipAll', keys: learnRows(edits, reviewFields, shell.dataPoints).map((row) => row.key) });
    set({ learnStatus: say.text.skipped });
  };

  const exportSigned = async (bytes: Uint8Array) => {
    try {
      await saveToDesktopOrDownload(bytes, signedName(env.state().formName));
      showDocument(bytes);
      status(say.text.signed);
      set({ signPadOpen: false });
    } catch (err) {
      fail(err);
    }
  };

  const submitOnline = async () => {
    const url = env.state().submitUrl;
    if (url.trim() === '') return;
    try {
      const answer = await call('open_submit_url', { url });
      set({ submitResult: answer });
    } catch (err) {
      fail(err);
    }
  };

  return {
    bringFile,
    fetchAndFill,
    searchForms,
    fillBroughtForm,
    fillOfficeFile,
    exportOfficeAsPdf,
    fillExistingFields,
    detectAndFill,
    loadDemoFlatForm,
    applyEdits,
    translateReview,
    saveLearnedValues,
    notNow,
    exportSigned,
    submitOnline,
  };
}

export type FormsFlows = ReturnType<typeof makeFlows>;
