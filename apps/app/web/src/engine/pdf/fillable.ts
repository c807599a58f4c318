// Fields created on a flat page where text recognition found blanks, filled from the profile as they are made.
import { type Color, StandardFonts } from 'pdf-lib';

import { appearanceWriter, needsScriptFont } from '../appearance';
import type { FontSupport } from '../font-support';
import { type ConceptKey, fallbackAgrees, matchFieldDecisions } from '../matcher';
import type { PdfBytes } from '../pdf-bytes';
import { profileEntries, type ProfileValues } from '../profile-values';
import { drawImageValue, isImageValue, lineScale } from './images';
import { appearanceFinisher } from './finish';
import { loadPdf } from './load';
import { FILL_REFUSALS, underLock } from './protection';
import type { PdfLock } from './protection';
import { estimatedWidth, valueSize } from './value-size';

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

// No background, so the page's own lines and printing stay visible under the field: pdf-lib paints one white
// unless the option is present and empty.
const NO_BACKGROUND = { backgroundColor: undefined } as unknown as { backgroundColor: Color };

// The matcher's concepts that ask for just what each key of the label table holds.
const CONCEPTS_OF_KEY: Readonly<Record<string, readonly ConceptKey[]>> = {
  first_name: ['given', 'givenmiddle'],
  last_name: ['family'],
  full_name: ['full'],
  date_of_birth: ['dob'],
  nationality: ['nationality'],
  passport_no: ['passport'],
  phone: ['phone'],
  address: ['address', 'street1'],
};

/**
 * The value for a detected field: the profile's value under its key when the label asks for just that (or the
 * matcher makes nothing of it); else what the matcher gives for the label ("Mobile number" is the mobile, not any
 * phone), or nothing when a matcher rule keeps the field empty.
 */
function valueFor(values: ReadonlyMap<string, string>, field: DetectedFieldInput): string {
  // the label alone: with the key as the field's name, the key's own value would win whatever the label says
  const [decision] = matchFieldDecisions(values, [{ label: field.name }]);
  if (decision === undefined || decision.rule !== undefined) return decision?.value ?? '';
  const own = values.get(field.ontology_key) ?? '';
  const asksForKey =
    decision.concept === undefined || (CONCEPTS_OF_KEY[field.ontology_key] ?? []).includes(decision.concept);
  if (own !== '' && asksForKey) return own;
  return decision.value ?? (own !== '' && fallbackAgrees(decision, field.ontology_key) ? own : '');
}

export async function makeFillable(
  bytes: PdfBytes,
  detected: readonly DetectedFieldInput[],
  profile: ProfileValues,
  lock?: PdfLock,
  fonts?: FontSupport,
): Promise<FillableResult> {
  return underLock(bytes, lock, FILL_REFUSALS, async (document, seal) => {
    const made = await creating(document, detected, profile, fonts);
    return { ...made, data: await seal(made.data) };
  });
}

async function creating(
  bytes: PdfBytes,
  detected: readonly DetectedFieldInput[],
  profile: ProfileValues,
  fonts: FontSupport | undefined,
): Promise<FillableResult> {
  const doc = await loadPdf(bytes);
  const finishForm = appearanceFinisher(doc);
  const form = doc.getForm();
  const pages = doc.getPages();
  const values = new Map(profileEntries(profile));
  const writer = appearanceWriter(doc, fonts);
  const helvetica = await doc.embedFont(StandardFonts.Helvetica);
  // A key met twice, or a form that already has fields by these names (detection run again), gets new names.
  const names = new Set(form.getFields().map((f) => f.getName()));
  const freshName = (key: string): string => {
    let name = key;
    for (let n = 2; names.has(name); n++) name = `${key}_${n}`;
    names.add(name);
    return name;
  };
  let created = 0;
  let filled = 0;
  for (const field of detected) {
    const rect = field.rect;
    if (rect === null || rect === undefined) continue;
    const page = pages[rect.page] ?? pages[0];
    if (page === undefined) continue;
    const box = { x: rect.x, y: rect.y, width: rect.w, height: rect.h };
    const value = valueFor(values, field);
    if (isImageValue(value)) {
      await drawImageValue(doc, page, box, value, lineScale(box));
      created++;
      filled++;
      continue;
    }
    const look = { ...box, ...NO_BACKGROUND, font: helvetica };
    if (field.kind === 'CheckBox') {
      const check = form.createCheckBox(freshName(field.ontology_key));
      check.addToPage(page, look);
      if (value !== '') {
        check.check();
        writer.note(check, value);
        filled++;
      }
    } else {
      const text = form.createTextField(freshName(field.ontology_key));
      text.addToPage(page, look);
      const size =
        value === ''
          ? undefined
          : valueSize(
              needsScriptFont(value) ? estimatedWidth(value) : helvetica.widthOfTextAtSize(value, 1),
              rect.w,
              rect.h,
            );
      if (size !== undefined) {
        if (size.multiline) text.enableMultiline();
        text.setFontSize(size.size);
        text.setText(value);
        writer.note(text, value);
        filled++;
      }
    }
    created++;
  }
  const failed = await writer.finish();
  await finishForm();
  return { created, filled: filled - failed.length, data: await doc.save({ updateFieldAppearances: false }) };
}
