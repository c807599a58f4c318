// A form's fields as the review screen lists them, and the user's edits written back.
import {
  PDFCheckBox,
  PDFDropdown,
  PDFHexString,
  PDFName,
  PDFOptionList,
  PDFRadioGroup,
  PDFString,
  PDFTextField,
} from 'pdf-lib';
import type { PDFDocument, PDFField } from 'pdf-lib';

import { appearanceWriter, type UnencodableValue } from '../appearance';
import type { FontSupport } from '../font-support';
import type { PdfBytes } from '../pdf-bytes';
import { appearanceFinisher } from './finish';
import { loadPdf } from './load';
import { FILL_REFUSALS, READ_REFUSALS, underLock } from './protection';
import type { PdfLock } from './protection';

export type FieldKind = 'text' | 'radio' | 'check' | 'dropdown';

export interface FormFieldInfo {
  name: string;
  label: string;
  kind: FieldKind;
  value: string;
  options?: string[];
}

/** The field's own alternate name (its tooltip), when it has a non-empty one. */
export function alternateName(field: PDFField): string | undefined {
  try {
    const tu = field.acroField.dict.lookup(PDFName.of('TU'));
    if (tu instanceof PDFString || tu instanceof PDFHexString) {
      const text = tu.decodeText();
      return text !== '' ? text : undefined;
    }
  } catch {
    // unreadable: as if there were none
  }
  return undefined;
}

export function fieldInfo(field: PDFField): FormFieldInfo | undefined {
  const name = field.getName();
  if (field instanceof PDFTextField) {
    return { name, label: alternateName(field) ?? name, kind: 'text', value: field.getText() ?? '' };
  }
  if (field instanceof PDFRadioGroup) {
    return { name, label: name, kind: 'radio', value: field.getSelected() ?? '', options: field.getOptions() };
  }
  if (field instanceof PDFCheckBox) {
    return { name, label: name, kind: 'check', value: field.isChecked() ? 'Yes' : 'Off' };
  }
  if (field instanceof PDFDropdown) {
    return { name, label: name, kind: 'dropdown', value: field.getSelected()[0] ?? '', options: field.getOptions() };
  }
  return undefined;
}

export async function listFormFields(bytes: PdfBytes, lock?: PdfLock): Promise<FormFieldInfo[]> {
  return underLock(bytes, lock, READ_REFUSALS, async (document) => documentFields(await loadPdf(document)));
}

/** The fields of a document already loaded. */
export function documentFields(doc: PDFDocument): FormFieldInfo[] {
  const out: FormFieldInfo[] = [];
  for (const field of doc.getForm().getFields()) {
    const info = fieldInfo(field);
    if (info !== undefined) out.push(info);
  }
  return out;
}

export type FieldEdits = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

/** Why an edit was not written: a text over the field's maximum length, a value none of the field's options,
 * no field of that name, a field that takes no value (a push button, a signature), or another refusal. */
export type RefusalReason = 'too-long' | 'not-an-option' | 'no-such-field' | 'takes-no-value' | 'refused';

export interface RefusedEdit {
  field: string;
  value: string;
  reason: RefusalReason;
}

/**
 * The edited document's bytes, carrying the values that could not be drawn (their text fields are left empty)
 * and the edits that were not written (their fields keep what they held).
 */
export type EditedPdf = Uint8Array & { readonly unencodable: UnencodableValue[]; readonly refused: RefusedEdit[] };

/**
 * Writes each edit into the field of that name, drawn with the fill's script fonts; a field that refuses its value
 * is left as it was, and the edit is reported.
 */
export async function applyFieldEdits(
  bytes: PdfBytes,
  edits: FieldEdits,
  lock?: PdfLock,
  fonts?: FontSupport,
): Promise<EditedPdf> {
  return underLock(bytes, lock, FILL_REFUSALS, async (document, seal) => {
    const { data, unencodable, refused } = await editing(document, edits, fonts);
    return Object.assign(await seal(data), { unencodable, refused });
  });
}

async function editing(
  bytes: PdfBytes,
  edits: FieldEdits,
  fonts: FontSupport | undefined,
): Promise<{ data: Uint8Array; unencodable: UnencodableValue[]; refused: RefusedEdit[] }> {
  const doc = await loadPdf(bytes);
  const finishForm = appearanceFinisher(doc);
  const form = doc.getForm();
  const writer = appearanceWriter(doc, fonts);
  const afterDrawing: Array<() => void> = [];
  const refused: RefusedEdit[] = [];
  const entries = edits instanceof Map ? [...edits.entries()] : Object.entries(edits);
  for (const [name, raw] of entries) {
    const value = String(raw ?? '');
    const field = form.getFieldMaybe(name);
    if (field === undefined) {
      refused.push({ field: name, value, reason: 'no-such-field' });
      continue;
    }
    if (!takesValue(field)) {
      refused.push({ field: name, value, reason: 'takes-no-value' });
      continue;
    }
    let shown = value;
    try {
      if (field instanceof PDFTextField) {
        field.setText(value);
      } else if (field instanceof PDFRadioGroup) {
        if (value !== '') field.select(value);
      } else if (field instanceof PDFCheckBox) {
        if (value === 'Yes') field.check();
        else field.uncheck();
      } else if (field instanceof PDFDropdown || field instanceof PDFOptionList) {
        if (value !== '') {
          const chosen = selectOption(field, value);
          shown = chosen.shown;
          if (chosen.hold !== undefined) afterDrawing.push(chosen.hold);
        }
      }
      writer.note(field, shown);
    } catch {
      // left as it was, and said
      refused.push({ field: name, value, reason: refusalReason(field, value) });
    }
  }
  const unencodable = await writer.finish();
  for (const hold of afterDrawing) hold();
  await finishForm();
  return { data: await doc.save({ updateFieldAppearances: false }), unencodable, refused };
}

function takesValue(field: PDFField): boolean {
  return (
    field instanceof PDFTextField ||
    field instanceof PDFRadioGroup ||
    field instanceof PDFCheckBox ||
    field instanceof PDFDropdown ||
    field instanceof PDFOptionList
  );
}

function refusalReason(field: PDFField, value: string): RefusalReason {
  if (field instanceof PDFTextField) {
    const max = field.getMaxLength();
    return max !== undefined && value.length > max ? 'too-long' : 'refused';
  }
  return field instanceof PDFRadioGroup || field instanceof PDFOptionList ? 'not-an-option' : 'refused';
}

/**
 * Chooses the option whose export value, else whose display value, is `value`. The form's writer selects and
 * draws a choice by its display text, so the field is drawn with that text and afterwards (`hold`) given the
 * option's export value, which is what the field holds. A value that is neither is taken by a dropdown as
 * typed (it becomes editable) and refused by a list box.
 */
function selectOption(field: PDFDropdown | PDFOptionList, value: string): { shown: string; hold?: () => void } {
  const options = field.acroField.getOptions();
  const option =
    options.find((o) => o.value.decodeText() === value) ??
    options.find((o) => (o.display ?? o.value).decodeText() === value);
  if (option === undefined) {
    field.select(value);
    return { shown: value };
  }
  const shown = (option.display ?? option.value).decodeText();
  field.select(shown);
  if (option.value.decodeText() === shown) return { shown };
  return { shown, hold: () => field.acroField.dict.set(PDFName.of('V'), option.value) };
}
