// The review of the current form: its edits written into the PDF, the form shown translated, and the values
// typed in it offered for the vault.
import { plainError } from '../plain-error';
import type { Kit } from './flow-kit';
import { filledCount, formLanguage, learnRows, shownValue, translatableValue } from './review';
import type { Saving } from './saving';
import * as say from './texts';
import { translationFailure } from './translation-failure';

export function makeReviewFlows(kit: Kit, { saveFile, saveToPastForms }: Saving) {
  const { env, set, status, exclusive, reviewOf } = kit;
  const { call, engines, dispatch } = env;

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
      const saved = await saveFile(bytes, formName || 'filled');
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
    dispatch({ type: 'translationStarted', status: say.text.loadingTranslation });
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
    dispatch({ type: 'learningStarted', status: say.text.savingLearned });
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

  return { applyEdits, translateReview, saveLearnedValues, notNow };
}
