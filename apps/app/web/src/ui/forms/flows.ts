// The forms screen's operations: each reads the latest state, calls the engine and the backend, and writes
// its results back through the reducer. React-free, so the flows run the same in a test with fakes. Each job
// has a module of its own; they share one kit, so one operation runs at a time across all of them.
import { makeBringFlows } from './bring-flows';
import { makeExportFlows } from './export-flows';
import { type FormsEnv, makeKit } from './flow-kit';
import { makeReviewFlows } from './review-flows';
import { makeSaving } from './saving';
import { makeToolFlows } from './tool-flows';

export type { Engines, FormsEnv, ShellLink } from './flow-kit';

export function makeFlows(env: FormsEnv) {
  const kit = makeKit(env);
  const saving = makeSaving(kit);
  const bring = makeBringFlows(kit, saving);
  const tools = makeToolFlows(kit, saving);
  const review = makeReviewFlows(kit, saving);
  const exports = makeExportFlows(kit, saving);
  return {
    bringFile: bring.bringFile,
    fetchAndFill: bring.fetchAndFill,
    searchForms: bring.searchForms,
    exportOfficeAsPdf: exports.exportOfficeAsPdf,
    fillExistingFields: tools.fillExistingFields,
    detectAndFill: tools.detectAndFill,
    loadDemoFlatForm: tools.loadDemoFlatForm,
    applyEdits: review.applyEdits,
    translateReview: review.translateReview,
    saveLearnedValues: review.saveLearnedValues,
    notNow: review.notNow,
    exportSigned: exports.exportSigned,
    submitOnline: exports.submitOnline,
  };
}

export type FormsFlows = ReturnType<typeof makeFlows>;
