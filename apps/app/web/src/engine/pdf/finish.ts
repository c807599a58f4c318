// The last step before a filled form is saved, so that every reader shows it alike: a field that still has no
// look of its own, or only the stale one of a form that left drawing to the reader, is drawn; each check box
// and radio button shows the state its value names, in the form's own look unless its state changed or the
// form has none for it; and readers are no longer asked to redraw the fields themselves (each does that its
// own way, and some draw ticks and pictures as empty).
import {
  PDFBool,
  PDFCheckBox,
  PDFDict,
  PDFDropdown,
  PDFName,
  PDFOptionList,
  PDFRadioGroup,
  PDFTextField,
  StandardFonts,
} from 'pdf-lib';
import type { PDFDocument, PDFField, PDFFont, PDFObject } from 'pdf-lib';

const NEED_APPEARANCES = PDFName.of('NeedAppearances');
const AP = PDFName.of('AP');
const N = PDFName.of('N');
const OFF = PDFName.of('Off');

// pdf-lib sets a box's value without turning a widget that had no look yet to its on state.
function showValue(field: PDFCheckBox | PDFRadioGroup): void {
  const value = field.acroField.V();
  if (!(value instanceof PDFName)) return;
  for (const widget of field.acroField.getWidgets()) {
    const on = widget.getOnValue();
    widget.setAppearanceState(on !== undefined && on === value ? on : OFF);
  }
}

// A box whose widgets all have an on-state look keeps the form's own design.
function lacksOnState(field: PDFCheckBox | PDFRadioGroup): boolean {
  return field.acroField.getWidgets().some((w) => w.getOnValue() === undefined);
}

// Many forms print a box's frame on the page and give the box only a tick for its on state: off, it draws
// nothing by design.
function hasOwnLook(field: PDFCheckBox | PDFRadioGroup): boolean {
  return field.acroField.getWidgets().every((w) => {
    const normal = w.getAppearances()?.normal;
    const state = w.getAppearanceState();
    return normal instanceof PDFDict && (state === undefined || state === OFF || normal.has(state));
  });
}

// A box's state as its value names it; no value is off.
function boxState(field: PDFCheckBox | PDFRadioGroup): string {
  const value = field.acroField.V();
  return value instanceof PDFName ? value.asString() : OFF.asString();
}

function normalLook(widget: { dict: PDFDict }): PDFObject | undefined {
  const ap = widget.dict.lookup(AP);
  return ap instanceof PDFDict ? ap.get(N) : undefined;
}

function hasValue(field: PDFTextField | PDFDropdown | PDFOptionList): boolean {
  return field instanceof PDFTextField ? (field.getText() ?? '') !== '' : field.getSelected().length > 0;
}

/**
 * Notes how the form stands when it is loaded; the returned step, run after the engine drew the fields it
 * wrote, finishes the form. Fields it cannot draw keep readers redrawing. An empty text or choice field
 * without a look of its own is left so (forms may have hundreds), unless `everyField` asks for all to be drawn
 * (before the fields become part of the pages).
 */
export function appearanceFinisher(doc: PDFDocument, everyField = false): () => Promise<void> {
  const acroForm = doc.catalog.getAcroForm();
  const readerDrew = acroForm?.dict.lookup(NEED_APPEARANCES) === PDFBool.True;
  // pdf-lib makes new field objects on every reading: a field is known by its dictionary.
  const looks = new Map<PDFDict, Array<PDFObject | undefined>>();
  const boxStates = new Map<PDFDict, string>();
  for (const field of acroForm === undefined ? [] : doc.getForm().getFields()) {
    if (readerDrew) looks.set(field.acroField.dict, field.acroField.getWidgets().map(normalLook));
    if (field instanceof PDFCheckBox || field instanceof PDFRadioGroup)
      boxStates.set(field.acroField.dict, boxState(field));
  }
  // Drawn since the load: some widget's look is another than the one it had.
  const redrawn = (field: PDFField) => {
    const before = looks.get(field.acroField.dict);
    return before === undefined || field.acroField.getWidgets().some((w, i) => normalLook(w) !== before[i]);
  };

  return async () => {
    if (acroForm === undefined) return;
    const form = doc.getForm();
    let helvetica: PDFFont | undefined;
    let complete = true;
    for (const field of form.getFields()) {
      try {
        if (field instanceof PDFCheckBox || field instanceof PDFRadioGroup) {
          showValue(field);
          const changed = boxStates.get(field.acroField.dict) !== boxState(field);
          // A box the fill left as it was keeps the form's design (redrawn, a frame printed on the page would be
          // drawn twice), unless it has no look for its state. A form that left drawing to the reader has no
          // design of its own to keep: boxes are few, and one without a look shows in some readers and not in
          // others.
          const kept = !changed && !readerDrew && hasOwnLook(field);
          if (changed || (!kept && (field.needsAppearancesUpdate() || lacksOnState(field))))
            field.defaultUpdateAppearances();
        } else if (field instanceof PDFTextField || field instanceof PDFDropdown || field instanceof PDFOptionList) {
          const valued = hasValue(field);
          // A value the reader was left to draw has only a placeholder look.
          const stale = readerDrew && valued && !redrawn(field);
          if (((everyField || valued) && field.needsAppearancesUpdate()) || stale) {
            helvetica ??= await doc.embedFont(StandardFonts.Helvetica);
            field.defaultUpdateAppearances(helvetica);
          }
        }
      } catch {
        complete = false;
      }
    }
    if (complete) form.acroForm.dict.delete(NEED_APPEARANCES);
  };
}
