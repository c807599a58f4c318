// Redraws the fields the engine has written, so every viewer shows the values: Helvetica where it can,
// a script font where the value needs one; a value that cannot be drawn is emptied and reported.
import { PDFCheckBox, PDFDropdown, PDFOptionList, PDFRadioGroup, PDFTextField, StandardFonts } from 'pdf-lib';
import type { PDFDocument, PDFField, PDFFont } from 'pdf-lib';

import type { FontPicker } from './fonts';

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

export function appearanceWriter(doc: PDFDocument, picker?: FontPicker): AppearanceWriter {
  const noted: Array<{ field: PDFField; value: string }> = [];
  let pick: FontPicker | undefined = picker;
  // The fonts chunk is loaded only when a value first needs it.
  const scriptFont = async (value: string): Promise<PDFFont> => {
    if (pick === undefined) {
      const { makeFontPicker } = await import('./fonts');
      pick = makeFontPicker(doc);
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
            field.updateAppearances(font);
          } else if (field instanceof PDFOptionList) {
            field.defaultUpdateAppearances(helvetica);
          } else if (field instanceof PDFCheckBox || field instanceof PDFRadioGroup) {
            field.defaultUpdateAppearances();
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
