// Bringing a form: a file, a web address or a search; a PDF or an image is filled (its own fields, else fields
// found by text recognition), an Office file is filled in its own format.
import { bytesOf } from '../commands';
import { plainError } from '../plain-error';
import { Abandoned, type Kit, type Run } from './flow-kit';
import { downloadKind, imageFormName, isImageFile, nameFromAddress, officeNameKind } from './names';
import type { Saving } from './saving';
import type { FormsAction } from './state';
import * as say from './texts';

const OFFICE_TYPES = {
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
} as const;

export function makeBringFlows(kit: Kit, { saveFile, saveToPastForms }: Saving) {
  const { env, set, status, busyLine, fail, values, exclusive, showDocument, reviewOf } = kit;
  const { call, engines, dispatch } = env;

  const fillBroughtForm = async (run: Run, pdf: Uint8Array, isImage: boolean, name: string) => {
    // The brought form becomes current where it is what the person looks at (while text recognition reads it,
    // or when it cannot be filled); a form with fields goes straight to its filled copy.
    try {
      const result = await engines.fillPdfForm(pdf, values());
      run.check();
      if (result.total > 0) {
        // The backend writes the file while the review shows; the filled form and its review show together, so
        // the live view draws the page once. The fields come with the fill: the saved bytes need no second parse.
        const saving = saveFile(result.data, name || 'filled');
        const review: FormsAction =
          result.fields !== undefined
            ? { type: 'review', fields: result.fields, name }
            : await reviewOf(result.data, name);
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
      const saved = await saveFile(made.data, name || 'filled');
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
      dispatch({ type: 'newFormStarted' });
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
      dispatch({ type: 'newFormStarted' });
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
    dispatch({ type: 'searchStarted' });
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

  return { bringFile, fetchAndFill, searchForms };
}
