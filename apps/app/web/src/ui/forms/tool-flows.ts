// The tools on the current document: fill its own fields, find fields by text recognition, or load the demo form.
import type { Kit } from './flow-kit';
import type { Saving } from './saving';
import * as say from './texts';

export function makeToolFlows(kit: Kit, { saveFile }: Saving) {
  const { env, status, busyLine, values, exclusive, showDocument, reviewOf } = kit;
  const { engines, dispatch } = env;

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
      const saved = await saveFile(result.data, 'filled');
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
      const saved = await saveFile(made.data, 'detected-filled');
      run.check();
      status(say.detectedAndFilled(note, made.created, made.filled, saved));
      dispatch(await reviewOf(made.data, 'detected-filled'));
    },
  );

  const loadDemoFlatForm = exclusive(
    () => say.busy.demo,
    async (run) => {
      dispatch({ type: 'newFormStarted' });
      const bytes = await engines.makeDemoFlatPdf();
      run.check();
      showDocument(bytes, 'demo');
      status(say.text.demoLoaded);
    },
  );

  return { fillExistingFields, detectAndFill, loadDemoFlatForm };
}
