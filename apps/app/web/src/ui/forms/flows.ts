// The forms screen's operations: each reads the latest state, calls the engine and the backend, and writes
// its results back through the reducer. React-free, so the flows run the same in a test with fakes.
import type { Dispatch } from 'react';
import type { DetectedFieldInput, FillableResult, FormFieldInfo, ListedFillResult, PdfBytes, RefusedEdit } from '../../engine/pdf';
import { byteArray, bytesOf, type Call, type DataPoint } from '../commands';
import { plainError } from '../plain-error';
import { saveToDesktopOrDownload as saveOrDownload } from '../files';
import { downloadKind, imageFormName, isImageFile, nameFromAddress, officeNameKind, signedName } from './names';
import { translationFailure } from './translation-failure';
import { filledCount, formLanguage, learnRows, shownValue, translatableValue } from './review';
import type { FormsAction, FormsState } from './state';
import * as say from './texts';
import type { SavedTo } from './texts';

/** The engine operations the screen uses; the heavy ones are loaded on first need. */
export interface Engines {
  /** With the filled form's fields where the engine read them from the filled document. */
  fillPdfForm(bytes: PdfBytes, values: ReadonlyMap<string, string>): Promise<ListedFillResult>;
  listFormFields(bytes: PdfBytes): Promise<FormFieldInfo[]>;
  /** The bytes carry the values that could not be drawn. */
  applyFieldEdits(
    bytes: PdfBytes,
    edits: ReadonlyMap<string, string>,
  ): Promise<Uint8Array & { unencodable?: readonly { field: string; value: string }[]; refused?: readonly RefusedEdit[] }>;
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
  /** Changes whenever the screens' work passes to another profile (another chosen, the chosen one removed). */
  workSerial: number;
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

// A step of an operation whose profile changed under it: the rest of the operation is dropped, quietly.
class Abandoned {}

export function makeFlows(env: FormsEnv) {
  const { call, engines, dispatch } = env;
  const set = (patch: Extract<FormsAction, { type: 'set' }>['patch']) => dispatch({ type: 'set', patch });
  const status = (text: string) => set({ status: text });
  const busyLine = (text: string) => set({ busy: text });
  const fail = (err: unknown) => env.shell().showError(plainError(err));
  const values = () => new Map(env.shell().dataPoints.map((p) => [p.key, p.value] as const));

  // One document operation at a time: a second click while one runs does nothing, so a double click stores one
  // version and writes one file. The lock is here, not in the rendered state, which a fast second click can beat.
  let running = false;

  interface Run {
    /** The profile the operation began for; its results go there or nowhere. */
    profileId: string | null;
    /** Throws when the screens' work has passed to another profile since the operation began. */
    check: () => void;
  }

  const exclusive =
    <A extends unknown[]>(what: (...args: NoInfer<A>) => string, op: (run: Run, ...args: A) => Promise<void>) =>
    async (...args: A): Promise<void> => {
      if (running) return;
      running = true;
      const shell = env.shell();
      const serial = shell.workSerial;
      const run: Run = {
        profileId: shell.profileId,
        check: () => {
          if (env.shell().workSerial !== serial) throw new Abandoned();
        },
      };
      busyLine(what(...args));
      try {
        await op(run, ...args);
      } catch (err) {
        if (!(err instanceof Abandoned)) fail(err);
      } finally {
        running = false;
        busyLine('');
      }
    };

  // The preview follows the current document on its own whenever it is on screen, so no step waits for a
  // drawing that the review would hide at once, and a page that cannot be drawn never stops a fill.
  const showDocument = (bytes: Uint8Array | null, name: string) => dispatch({ type: 'document', doc: bytes, name });

  const saveToDesktopOrDownload = async (bytes: Uint8Array, name: string): Promise<SavedTo> => {
    const { saved, fallback } = await saveOrDownload(call, bytes, name, env.download);
    if ('path' in saved) env.shell().setSavedPath(saved.path);
    if (fallback !== null) env.shell().showError(fallback);
    return saved;
  };

  const saveToPastForms = async (run: Run, name: string, filled: number, total: number, bytes: Uint8Array) => {
    const profileId = run.profileId;
    if (profileId === null) return;
    try {
      const saved = await call('save_brought_form', {
        profileId,
        name,
        fieldsFilled: filled,
        fieldsTotal: total,
        pdf: byteArray(bytes),
      });
      const shell = env.shell();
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

  const fillBroughtForm = async (run: Run, pdf: Uint8Array, isImage: boolean, name: string) => {
    // The brought form becomes current where it is what the person looks at (while text recognition reads it,
    // or when it cannot be filled); a form with fields goes straight to its filled copy.
    try {
      const result = await engines.fillPdfForm(pdf, values());
      run.check();
      if (result.total > 0) {
        // The backend writes the file while the review shows; the filled form and its review show together, so
        // the live view draws the page once. The fields come with the fill: the saved bytes need no second parse.
        const saving = saveToDesktopOrDownload(result.data, name || 'filled');
        const review: FormsAction =
          result.fields !== undefined ? { type: 'review', fields: result.fields, name } : await reviewOf(result.data, name);
        run.check();
        showDocument(result.data, name);
        dispatch(review);
        const saved = await saving;
        run.check();
        status(say.withUndrawn(say.filledExisting(result.total, result.filled, saved), result.unencodable));
        await saveToPastForms(run, name, result.filled, result.total, result.data);
        return;
      }
      showDocument(pdf, name);
      busyLine(isImage ? say.text.imageNoFields : say.text.pdfNoFields);
      const { fields, fallback } = await engines.detectFieldsByOcr(pdf, busyLine, env.shell().fillLanguage);
      run.check();
      if (fields.length === 0) {
        status(say.withNote(say.text.nothingDetected, fallback));
        return;
      }
      const made = await engines.makeFillable(pdf, fields, values());
      run.check();
      showDocument(made.data, name);
      const saved = await saveToDesktopOrDownload(made.data, name || 'filled');
      run.check();
      status(say.withNote(say.createdByOcr(made.created, made.filled, saved), fallback));
      dispatch(await reviewOf(made.data, name));
      await saveToPastForms(run, name, made.filled, made.created, made.data);
    } catch (err) {
      // A file that cannot be read or filled leaves the form that was there as it was: nothing is lost.
      if (err instanceof Abandoned) throw err;
      fail(err);
    }
  };

  const fillOfficeFile = async (run: Run, file: File) => {
    const kind = officeNameKind(file.name);
    if (kind === 'legacy' || kind === null) {
      status(say.text.legacyOffice);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const result = await engines.fillOfficeForm(bytes, kind, values());
    run.check();
    if (result.created === 0) {
      status(say.text.officeNoFields);
      return;
    }
    showDocument(null, '');
    env.download(result.data, `filled.${kind}`, OFFICE_TYPES[kind]);
    set({ office: { data: result.data, kind } });
    status(say.officeFilled(result.filled, result.created, kind, say.officeSummary(result.fields)));
  };

  const bringFile = exclusive(
    (file: File) => (officeNameKind(file.name) !== null ? say.busy.office(file.name) : say.busy.filling(file.name)),
    async (run: Run, file: File) => {
      set({ status: '', office: null });
      env.shell().showError('');
      if (officeNameKind(file.name) !== null) {
        await fillOfficeFile(run, file);
        return;
      }
      const isImage = isImageFile(file.type, file.name);
      const bytes = new Uint8Array(await file.arrayBuffer());
      const pdf = isImage ? await engines.imageToPdf(bytes, file.type) : bytes;
      run.check();
      await fillBroughtForm(run, pdf, isImage, isImage ? imageFormName(file.name) : file.name);
    },
  );

  const fetchAndFill = exclusive(
    () => say.text.downloading,
    async (run: Run, given?: string) => {
      const address = (given ?? env.state().urlInput).trim();
      if (address === '') {
        status(say.text.enterUrl);
        return;
      }
      env.shell().showError('');
      set({ office: null, status: '' });
      let answer: ArrayBuffer | number[];
      try {
        answer = await call('download_form', { url: address });
      } catch (err) {
        env.shell().showError(plainError(err, 'download'));
        return;
      }
      run.check();
      const bytes = bytesOf(answer);
      const kind = downloadKind(bytes);
      if (kind === null) {
        status(say.text.notPdfOrImage);
        return;
      }
      const name = nameFromAddress(address);
      busyLine(say.busy.filling(name));
      const pdf = kind === 'pdf' ? bytes : await engines.imageToPdf(bytes, kind === 'png' ? 'image/png' : 'image/jpeg');
      run.check();
      await fillBroughtForm(run, pdf, kind !== 'pdf', kind === 'pdf' ? name : imageFormName(name));
    },
  );

  const searchForms = async () => {
    const query = env.state().query.trim();
    if (query === '' || env.state().searching) return;
    env.shell().showError('');
    set({ searching: true, results: [] });
    try {
      const results = await call('web_search', { query });
      set({ results });
      if (results.length === 0) status(say.text.noResults);
    } catch (err) {
      env.shell().showError(plainError(err, 'search'));
    } finally {
      set({ searching: false });
    }
  };

  const exportOfficeAsPdf = exclusive(
    () => say.busy.exporting(env.state().office?.kind ?? ''),
    async (run) => {
      const office = env.state().office;
      if (office === null) return;
      status('');
      const bytes = await engines.officeToPdf(office.data, office.kind);
      run.check();
      showDocument(bytes, 'filled');
      const saved = await saveToDesktopOrDownload(bytes, 'filled');
      run.check();
      status(say.officeExported(office.kind, saved));
    },
  );

  const fillExistingFields = exclusive(
    () => say.busy.fillExisting,
    async (run) => {
      const doc = env.state().doc;
      if (doc === null) return;
      status('');
      const result = await engines.fillPdfForm(doc, values());
      run.check();
      // A copy with nothing filled in would only be the same blank form under another name.
      if (result.total === 0) {
        status(say.text.noAcroForm);
        return;
      }
      if (result.filled === 0) {
        status(say.nothingFilledTool(result.total));
        return;
      }
      const saved = await saveToDesktopOrDownload(result.data, 'filled');
      run.check();
      status(say.withUndrawn(say.filledExistingTool(result.filled, result.total, saved), result.unencodable));
    },
  );

  const detectAndFill = exclusive(
    () => say.text.detecting,
    async (run) => {
      const doc = env.state().doc;
      if (doc === null) {
        status(say.text.openFirst);
        return;
      }
      status('');
      const { fields, note } = await engines.detectFieldsByOcr(doc, busyLine, env.shell().fillLanguage);
      run.check();
      const made = await engines.makeFillable(doc, fields, values());
      run.check();
      showDocument(made.data, 'detected-filled');
      const saved = await saveToDesktopOrDownload(made.data, 'detected-filled');
      run.check();
      status(say.detectedAndFilled(note, made.created, made.filled, saved));
      dispatch(await reviewOf(made.data, 'detected-filled'));
    },
  );

  const loadDemoFlatForm = exclusive(
    () => say.busy.demo,
    async (run) => {
      set({ office: null, status: '' });
      const bytes = await engines.makeDemoFlatPdf();
      run.check();
      showDocument(bytes, 'demo');
      status(say.text.demoLoaded);
    },
  );

  const applyEdits = exclusive(
    () => say.busy.applying,
    async (run) => {
      // The review, its edits and its name belong to the one document they were read from.
      const { doc, edits, formName, reviewFields } = env.state();
      if (doc === null || edits.size === 0 || reviewFields.length === 0) return;
      status('');
      const bytes = await engines.applyFieldEdits(doc, edits);
      run.check();
      dispatch({ type: 'reexported', doc: bytes });
      const saved = await saveToDesktopOrDownload(bytes, formName || 'filled');
      run.check();
      const before = reviewFields.length;
      const review = await reviewOf(bytes, formName);
      run.check();
      dispatch(review);
      // The count reads the listing the review got; only an unreadable one is asked again, for its error.
      const count = filledCount(review.type === 'review' ? review.fields : await engines.listFormFields(bytes));
      await saveToPastForms(run, formName || 'form', count, before, bytes);
      status(say.withRefused(say.withUndrawn(say.applied(saved), bytes.unencodable), bytes.refused));
    },
  );

  const translateReview = async () => {
    const start = env.state();
    if (start.translating) return;
    const shell = env.shell();
    const to = shell.fillLanguage;
    const from = formLanguage(start.reviewFields);
    if (from === to) {
      set({ translationStatus: say.alreadyInLanguage(shell.fillLanguageName || to) });
      return;
    }
    const serial = start.docSerial;
    const current = () => env.state().docSerial === serial;
    dispatch({ type: 'clearTranslation' });
    set({ translating: true, translationStatus: say.text.loadingTranslation });
    const progress = (text: string) => {
      if (current()) set({ translationStatus: text });
    };
    try {
      for (const field of start.reviewFields) {
        if (field.label !== '') {
          const label = await engines.translateText(field.label, from, to, progress);
          if (!current()) return;
          dispatch({ type: 'translation', side: 'label', name: field.name, text: label });
        }
        const value = translatableValue(shownValue(field, start.edits));
        if (value !== null) {
          const translated = await engines.translateText(value, from, to, progress);
          if (!current()) return;
          dispatch({ type: 'translation', side: 'value', name: field.name, text: translated });
        }
      }
      set({ translationStatus: say.translatedWhole(shell.fillLanguageName || to) });
    } catch (err) {
      if (current()) set({ translationStatus: say.translationFailed(translationFailure(err, from, to)) });
    } finally {
      set({ translating: false });
    }
  };

  const saveLearnedValues = async () => {
    const shell = env.shell();
    const profileId = shell.profileId;
    if (profileId === null) {
      set({ learnStatus: say.text.chooseProfile });
      return;
    }
    const { edits, reviewFields, learnSkips, learning } = env.state();
    if (learning) return;
    const rows = learnRows(edits, reviewFields, shell.dataPoints).filter((row) => !learnSkips.has(row.key));
    set({ learning: true, learnStatus: say.text.savingLearned });
    try {
      let saved = 0;
      for (const row of rows) {
        try {
          await call('upsert_data_point', { profileId, key: row.key, value: row.value });
          saved += 1;
        } catch (err) {
          set({ learnStatus: say.learnSaveFailed(row.label, plainError(err)) });
          return;
        }
      }
      await shell.loadDataPoints(profileId);
      dispatch({ type: 'learnSaved', status: saved > 0 ? say.learnSaved(saved) : say.text.nothingTicked });
    } finally {
      set({ learning: false });
    }
  };

  const notNow = () => {
    const shell = env.shell();
    const { edits, reviewFields } = env.state();
    dispatch({ type: 'learnSkipAll', keys: learnRows(edits, reviewFields, shell.dataPoints).map((row) => row.key) });
    set({ learnStatus: say.text.skipped });
  };

  const exportSigned = exclusive(
    () => say.busy.signing,
    async (run: Run, bytes: Uint8Array) => {
      const name = signedName(env.state().formName);
      status('');
      const saved = await saveToDesktopOrDownload(bytes, name);
      run.check();
      // The signed copy is a document of its own: the marks are flattened into it, so the old review is gone.
      showDocument(bytes, name);
      status(say.signed(saved));
    },
  );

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
