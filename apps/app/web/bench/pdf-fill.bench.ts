// fillPdfForm on a 200-field form (every field with a tooltip) against the same work done bare with pdf-lib:
// load, set every field, draw the appearances in Helvetica, save. Time: at most 1.5 times the bare work.
// Memory: the peak resident size above the start, in fresh processes, on the same form carrying 8 MB of printed
// matter (so that copies of the document stand out of the noise): at most the bare peak plus 4 times its size. Prints both ratios; exits 1 when one is over its limit.
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

import { PDFDocument, PDFTextField, StandardFonts } from 'pdf-lib';

import { fillPdfForm } from '../src/engine/pdf';
import { fixture } from '../src/engine/testing/fixtures';
import { median, medianMs } from './timing';

declare const process: {
  argv: string[];
  exit(code: number): never;
  resourceUsage(): { maxRSS: number };
  execPath: string;
};

const FIELDS = 200;
const vite = fileURLToPath(new URL('../node_modules/vite-node/vite-node.mjs', import.meta.url));
const profile = new Map(Array.from({ length: FIELDS }, (_, i) => [`question_${i + 1}`, `Answer number ${i + 1}`]));

async function bare(bytes: Uint8Array): Promise<Uint8Array> {
  const doc = await PDFDocument.load(bytes);
  const form = doc.getForm();
  for (const field of form.getFields()) {
    if (field instanceof PDFTextField) field.setText(profile.get(field.getName().replace('q', 'question_')) ?? '');
  }
  form.updateFieldAppearances(await doc.embedFont(StandardFonts.Helvetica));
  return doc.save({ updateFieldAppearances: false });
}

async function engine(bytes: Uint8Array): Promise<Uint8Array> {
  const got = await fillPdfForm(bytes, profile);
  if (got.filled !== FIELDS) throw new Error(`the engine filled ${got.filled} of ${FIELDS} fields`);
  return got.data;
}

const work = { bare, engine } as const;

// Child mode: one kind of work on the heavy form, in a fresh process: the high-water mark of its resident
// memory above where it stood before, in bytes.
const child = process.argv.indexOf('--peak-of');
if (child !== -1) {
  const kind = process.argv[child + 1] as keyof typeof work;
  const bytes = fixture('many-fields-heavy');
  const before = process.resourceUsage().maxRSS * 1024;
  await work[kind](bytes);
  console.log(JSON.stringify({ above: process.resourceUsage().maxRSS * 1024 - before, size: bytes.length }));
} else {
  const bytes = fixture('many-fields');
  await engine(bytes);
  await bare(bytes);
  // Interleaved rounds, so drift in the machine's load hits both alike.
  const engineMs: number[] = [];
  const bareMs: number[] = [];
  for (let r = 0; r < 5; r++) {
    engineMs.push(await medianMs(() => engine(bytes), 3));
    bareMs.push(await medianMs(() => bare(bytes), 3));
  }
  const ratio = median(engineMs) / median(bareMs);
  console.log(
    `fillPdfForm, ${FIELDS} text fields: ${median(engineMs).toFixed(1)} ms; bare pdf-lib: ${median(bareMs).toFixed(1)} ms; ratio ${ratio.toFixed(2)} (limit 1.5)`,
  );

  const self = fileURLToPath(import.meta.url);
  // Two fresh processes each; the lower peak of each, since a late collection only ever adds.
  const peakOf = (kind: string): { above: number; size: number } => {
    const runs = [0, 1].map(() => {
      const out = execFileSync(process.execPath, [vite, self, '--', '--peak-of', kind], { encoding: 'utf8' });
      return JSON.parse(out.trim().split('\n').pop() ?? '{}') as { above: number; size: number };
    });
    return runs.reduce((a, b) => (a.above <= b.above ? a : b));
  };
  const enginePeak = peakOf('engine');
  const barePeak = peakOf('bare');
  const memoryRatio = (enginePeak.above - barePeak.above) / enginePeak.size;
  console.log(
    `peak memory above the start, 200 fields on a ${(enginePeak.size / 1e6).toFixed(1)} MB form: fill ` +
      `${(enginePeak.above / 1e6).toFixed(1)} MB, bare ${(barePeak.above / 1e6).toFixed(1)} MB; the fill's extra is ` +
      `${memoryRatio.toFixed(2)} times the document's size (limit 4)`,
  );
  if (ratio > 1.5 || memoryRatio > 4) process.exit(1);
}
