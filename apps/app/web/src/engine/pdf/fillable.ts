// Fields created on a flat page where text recognition found boxes, filled from the profile as they are made.
import { matchFieldValues } from '../matcher';
import type { PdfBytes } from '../pdf-bytes';
import { profileEntries, type ProfileValues } from '../profile-values';
import { drawImageValue, isImageValue, lineScale } from './images';
import { appearanceFinisher } from './finish';
import { loadPdf } from './load';
import { FILL_REFUSALS, underLock } from './protection';
import type { PdfLock } from './protection';

/** What is read of a detected field: its label, the data-point key it stands for, its kind and its box. */
export interface DetectedFieldInput {
  name: string;
  ontology_key: string;
  kind: string;
  rect?: { page: number; x: number; y: number; w: number; h: number } | null | undefined;
}

export interface FillableResult {
  created: number;
  filled: number;
  data: Uint8Array;
}

export async function makeFillable(
  bytes: PdfBytes,
  detected: readonly DetectedFieldInput[],
  profile: ProfileValues,
  lock?: PdfLock,
): Promise<FillableResult> {
  return underLock(bytes, lock, FILL_REFUSALS, async (document, seal) => {
    const made = await creating(document, detected, profile);
    return { ...made, data: await seal(made.data) };
  });
}

async function creating(
  bytes: PdfBytes,
  detected: readonly DetectedFieldInput[],
  profile: ProfileValues,
): Promise<FillableResult> {
  const doc = await loadPdf(bytes);
  const finishForm = appearanceFinisher(doc);
  const form = doc.getForm();
  const pages = doc.getPages();
  const values = new Map(profileEntries(profile));
  let created = 0;
  let filled = 0;
  for (const field of detected) {
    const rect = field.rect;
    if (rect === null || rect === undefined) continue;
    const page = pages[rect.page] ?? pages[0];
    if (page === undefined) continue;
    const box = { x: rect.x, y: rect.y, width: rect.w, height: rect.h };
    const own = values.get(field.ontology_key);
    const value =
      own !== undefined && own !== ''
        ? own
        : (matchFieldValues(values, [{ label: field.name, name: field.ontology_key }])[0] ?? '');
    if (isImageValue(value)) {
      await drawImageValue(doc, page, box, value, lineScale(box));
      created++;
      filled++;
      continue;
    }
    if (field.kind === 'CheckBox') {
      const check = form.createCheckBox(field.ontology_key);
      check.addToPage(page, box);
      if (value !== '') {
        check.check();
        filled++;
      }
    } else {
      const text = form.createTextField(field.ontology_key);
      if (value !== '') {
        text.setText(value);
        filled++;
      }
      text.addToPage(page, box);
    }
    created++;
  }
  await finishForm();
  return { created, filled, data: await doc.save() };
}
