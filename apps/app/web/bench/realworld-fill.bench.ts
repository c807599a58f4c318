// fillPdfForm on the real-world forms (../shared/corpus/realworld, with its profile) against bare pdf-lib writing
// the same values into the same fields: load, set each value, draw the appearances in Helvetica, save. Prints the
// ratio per form, the median and the worst; exits 1 when the median is over 1.3 or the worst over 2.
import { PDFCheckBox, PDFDocument, PDFDropdown, PDFRadioGroup, PDFTextField, StandardFonts } from 'pdf-lib';

import { median, medianMs } from './timing';

// pdf.js reads the page text; Node runs its worker in-process, and Node 20 lacks one promise helper it uses.
const promises = Promise as unknown as { withResolvers?: () => unknown };
promises.withResolvers ??= () => {
  let resolve: unknown;
  let reject: unknown;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
};
(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker = await import('pdfjs-dist/build/pdf.worker.mjs');

const { fillPdfForm } = await import('../src/engine/pdf');
const { realworldForm, realworldProfile, REALWORLD_FORMS } = await import('../src/engine/testing/corpus');

declare const process: { exit(code: number): never };

type Written = Map<string, { kind: 'text' | 'select' | 'check'; value: string }>;

/** What the engine wrote: every field whose value differs from the form's own. */
async function writtenBy(before: Uint8Array, after: Uint8Array): Promise<Written> {
  const read = async (bytes: Uint8Array) => {
    const out = new Map<string, string>();
    for (const f of (await PDFDocument.load(bytes)).getForm().getFields()) {
      if (f instanceof PDFTextField) out.set(f.getName(), `t:${f.getText() ?? ''}`);
      else if (f instanceof PDFCheckBox) out.set(f.getName(), `c:${f.isChecked() ? 'on' : ''}`);
      else if (f instanceof PDFRadioGroup) out.set(f.getName(), `s:${f.getSelected() ?? ''}`);
      else if (f instanceof PDFDropdown) out.set(f.getName(), `s:${f.getSelected()[0] ?? ''}`);
    }
    return out;
  };
  const [a, b] = [await read(before), await read(after)];
  const written: Written = new Map();
  for (const [name, v] of b) {
    if (a.get(name) === v) continue;
    const kind = v.startsWith('t:') ? 'text' : v.startsWith('c:') ? 'check' : 'select';
    written.set(name, { kind, value: v.slice(2) });
  }
  return written;
}

async function bare(bytes: Uint8Array, written: Written): Promise<Uint8Array> {
  const doc = await PDFDocument.load(bytes);
  const form = doc.getForm();
  for (const [name, { kind, value }] of written) {
    const field = form.getField(name);
    if (kind === 'text' && field instanceof PDFTextField) field.setText(value);
    else if (kind === 'check' && field instanceof PDFCheckBox) field.check();
    else if (kind === 'select' && (field instanceof PDFRadioGroup || field instanceof PDFDropdown)) field.select(value);
  }
  form.updateFieldAppearances(await doc.embedFont(StandardFonts.Helvetica));
  return doc.save({ updateFieldAppearances: false });
}

const profile = realworldProfile();
const ratios: number[] = [];
for (const file of REALWORLD_FORMS) {
  const bytes = realworldForm(file);
  const first = await fillPdfForm(bytes, profile);
  const written = await writtenBy(bytes, first.data);
  await bare(bytes, written);
  // Interleaved rounds, so drift in the machine's load hits both alike.
  const engineMs: number[] = [];
  const bareMs: number[] = [];
  for (let r = 0; r < 3; r++) {
    engineMs.push(await medianMs(() => fillPdfForm(bytes, profile), 3));
    bareMs.push(await medianMs(() => bare(bytes, written), 3));
  }
  const ratio = median(engineMs) / median(bareMs);
  ratios.push(ratio);
  console.log(
    `${file}: ${written.size} values; fillPdfForm ${median(engineMs).toFixed(0)} ms, bare pdf-lib ${median(bareMs).toFixed(0)} ms, ratio ${ratio.toFixed(2)}`,
  );
}
const worst = Math.max(...ratios);
console.log(`median ratio ${median(ratios).toFixed(2)} (limit 1.3), worst ${worst.toFixed(2)} (limit 2)`);
if (median(ratios) > 1.3 || worst > 2) process.exit(1);
