// Sending a finished form on: a PDF from the filled Office file, the signed copy, the form's online address.
import type { Kit } from './flow-kit';
import { signedName } from './names';
import type { Saving } from './saving';
import * as say from './texts';

export function makeExportFlows(kit: Kit, { saveFile }: Saving) {
  const { env, set, status, fail, exclusive, showDocument } = kit;
  const { call, engines } = env;

  const exportOfficeAsPdf = exclusive(
    () => say.busy.exporting(env.state().office?.kind ?? ''),
    async (run) => {
      const office = env.state().office;
      if (office === null) return;
      status('');
      const bytes = await engines.officeToPdf(office.data, office.kind);
      run.check();
      showDocument(bytes, 'filled');
      const saved = await saveFile(bytes, 'filled');
      run.check();
      status(say.officeExported(office.kind, saved));
    },
  );

  const exportSigned = exclusive(
    () => say.busy.signing,
    async (run, bytes: Uint8Array) => {
      const name = signedName(env.state().formName);
      status('');
      const saved = await saveFile(bytes, name);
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

  return { exportOfficeAsPdf, exportSigned, submitOnline };
}
