// Redraws the fields the engine has written, so every viewer shows the values: Helvetica where it can,
// a script font where the value needs one, smaller (and wrapped in a box of several lines) where the value is
// wider than its box; a value that cannot be drawn whole is emptied and reported. Check boxes and radio buttons
// are drawn when the form is finished, which knows the state each had when the form was opened.
import { PDFDropdown, PDFOptionList, PDFTextField, StandardFonts } from 'pdf-lib';
import type { PDFDocument, PDFField, PDFFont } from 'pdf-lib';

import type { FontSupport } from './font-support';
import type { FontPicker } from './fonts';
import { fittingSize } from './text-fit';

export interface UnencodableValue {
  field: string;
  value: string;
}

export interface AppearanceWriter {
  note(field: PDFField, value: string): void;
  finish(): Promise<UnencodableValue[]>;
}

/** True for text that Helvetica's Latin-1 range cannot hold. */
export function needsScriptFont(value: string): boolean {
  return /[^ -\u00ff]/u.test(value);
}

// The box's own text size, from its default appearance ("/Helv 10 Tf 0 g"); 0 lets the viewer choose.
function ownSize(da: string | undefined): number {
  const m = /(\d+(?:\.\d+)?)\s+Tf/.exec(da ?? '');
  return m ? Number(m[1]) : 0;
}

/**
 * Sets the size at which the value fits every widget of the field whole; throws when it fits at no readable
 * size. Combed boxes hold one character a cell and are left to their own layout.
 */
function fitValue(field: PDFTextField, value: string, font: PDFFont): void {
  if (value === '' || field.isCombed()) return;
  const fieldSize = ownSize(field.acroField.getDefaultAppearance());
  let fieldFit = fieldSize;
  for (const widget of field.acroField.getWidgets()) {
    // A widget's own appearance string wins over the field's when the value is drawn.
    const own = widget.getDefaultAppearance();
    const size = ownSize(own ?? field.acroField.getDefaultAppearance());
    const rect = widget.getRectangle();
    const border = widget.getBorderStyle()?.getWidth() ?? 0;
    const turned = Math.abs(widget.getAppearanceCharacteristics()?.getRotation() ?? 0) % 180 === 90;
    const inset = 2 * (border + 1);
    const room = turned
      ? { width: rect.height - inset, height: rect.width - inset }
      : { width: rect.width - inset, height: rect.height - inset };
    const fit = fittingSize(value, font, size, room, field.isMultiline());
    if (fit === undefined) throw new Error('the value does not fit its box at a readable size');
    if (fit === size) continue;
    if (own !== undefined && /Tf/.test(own))
      widget.setDefaultAppearance(own.replace(/(\d+(?:\.\d+)?)(\s+Tf)/, `${fit}$2`));
    else fieldFit = Math.min(fieldFit, fit);
  }
  if (fieldFit !== fieldSize) field.setFontSize(fieldFit);
}

/** `fonts` brings the script fonts; without it a value that needs one is reported as not drawn. */
export function appearanceWriter(doc: PDFDocument, fonts?: FontSupport): AppearanceWriter {
  const noted: Array<{ field: PDFField; value: string }> = [];
  let pick: FontPicker | undefined;
  // The fonts chunk is loaded only when a value first needs it.
  const scriptFont = async (value: string): Promise<PDFFont> => {
    if (pick === undefined) {
      const { makeFontPicker } = await import('./fonts');
      pick = makeFontPicker(doc, fonts);
    }
    return pick(value);
  };
  return {
    note(field, value) {
      noted.push({ field, value });
    },
    async finish() {
      const helvetica = await doc.embedFont(StandardFonts.Helvetica);
      const failures: UnencodableValue[] = [];
      for (const { field, value } of noted) {
        try {
          if (field instanceof PDFTextField || field instanceof PDFDropdown) {
            const font = needsScriptFont(value) ? await scriptFont(value) : helvetica;
            if (field instanceof PDFTextField) fitValue(field, value, font);
            field.updateAppearances(font);
          } else if (field instanceof PDFOptionList) {
            field.defaultUpdateAppearances(helvetica);
          }
        } catch {
          failures.push({ field: field.getName(), value });
          if (field instanceof PDFTextField) {
            try {
              field.setText('');
              field.updateAppearances(helvetica);
            } catch {
              // the field stays empty either way
            }
          }
        }
      }
      return failures;
    },
  };
}
