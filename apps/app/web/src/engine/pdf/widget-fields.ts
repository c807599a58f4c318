// Each widget's field, found by the widget's own object: the name, kind and values that editing the form
// uses, whatever another reader makes of the name's text or the buttons' state names.
import { PDFCheckBox, PDFDropdown, PDFName, PDFOptionList, PDFRadioGroup, PDFRef, PDFTextField } from 'pdf-lib';
import type { PDFDocument, PDFField, PDFWidgetAnnotation } from 'pdf-lib';

import type { WidgetValue } from './render';
import { widgetImage } from './widget-image';

/** What one widget shows and takes, in the terms of its field as the form's writer reads it. */
export interface WidgetField extends WidgetValue {
  /**
   * Text widgets without text: the picture the field is drawn with, as a data URL, or none. Read when asked,
   * so only the widgets of the page shown pay for decoding theirs.
   */
  picture?: () => Promise<string | undefined>;
}

/** The key of an indirect object as the page renderer names its annotations: "12R", "12R3" for generation 3. */
export const objectKey = (ref: PDFRef): string =>
  `${ref.objectNumber}R${ref.generationNumber === 0 ? '' : ref.generationNumber}`;

/**
 * Every widget of every field that a user fills, by its object key. Push buttons and signatures take no
 * value and are left out.
 */
export function widgetFields(doc: PDFDocument): Map<string, WidgetField> {
  const out = new Map<string, WidgetField>();
  for (const field of doc.getForm().getFields()) {
    let widgets: PDFWidgetAnnotation[];
    try {
      widgets = field.acroField.getWidgets();
    } catch {
      continue;
    }
    const kids = field.acroField.Kids();
    for (const [i, widget] of widgets.entries()) {
      const ref = kids === undefined ? field.acroField.ref : kids.get(i);
      if (!(ref instanceof PDFRef)) continue;
      let info: WidgetField | undefined;
      try {
        info = widgetField(doc, field, widget);
      } catch {
        info = undefined;
      }
      if (info !== undefined) out.set(objectKey(ref), info);
    }
  }
  return out;
}

function widgetField(doc: PDFDocument, field: PDFField, widget: PDFWidgetAnnotation): WidgetField | undefined {
  const name = field.getName();
  if (field instanceof PDFTextField) {
    const value = field.getText() ?? '';
    if (value !== '') return { name, kind: 'text', value };
    return { name, kind: 'text', value, picture: () => widgetImage(widget, doc.context) };
  }
  if (field instanceof PDFCheckBox) return { name, kind: 'check', value: field.isChecked() ? 'Yes' : 'Off' };
  if (field instanceof PDFRadioGroup) {
    const info: WidgetField = { name, kind: 'radio', value: field.getSelected() ?? '', options: field.getOptions() };
    const optionValue = radioExportValue(field, widget);
    if (optionValue !== undefined) info.optionValue = optionValue;
    return info;
  }
  if (field instanceof PDFDropdown || field instanceof PDFOptionList) {
    const options = field.acroField.getOptions();
    return {
      name,
      kind: 'dropdown',
      value: field.getSelected()[0] ?? '',
      options: options.map((o) => (o.display ?? o.value).decodeText()),
      optionValues: options.map((o) => o.value.decodeText()),
    };
  }
  return undefined;
}

/**
 * The export value of one radio button: its group's option at the place of its on-state among the group's
 * on-states (a group with an option list names its states "0", "1", …), else the on-state's own name.
 */
function radioExportValue(field: PDFRadioGroup, widget: PDFWidgetAnnotation): string | undefined {
  const on = widget.getOnValue();
  if (!(on instanceof PDFName)) return undefined;
  const exportValues = field.acroField.getExportValues();
  if (exportValues !== undefined) {
    const at = field.acroField.getOnValues().indexOf(on);
    const exported = at < 0 ? undefined : exportValues[at];
    if (exported !== undefined) return exported.decodeText();
  }
  return on.decodeText();
}
