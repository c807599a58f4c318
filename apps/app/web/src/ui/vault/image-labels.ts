// The reader names a document's picture in English; the screens name it in the interface language.
import type { ScreenKey, UiStringFn } from '../i18n';

const LABEL_KEYS: Readonly<Record<string, ScreenKey>> = {
  'Driver’s licence — back (barcode)': 'image.licenceBarcode',
  Passport: 'image.passport',
  'Driver’s licence — front': 'image.licenceFront',
  'Driver’s licence — back': 'image.licenceBack',
  'ID document': 'image.document',
};

/** The picture's name in the interface language; a name the screens do not know stays as the reader gave it. */
export function imageLabel(t: UiStringFn, label: string): string {
  const key = Object.hasOwn(LABEL_KEYS, label) ? LABEL_KEYS[label] : undefined;
  return key === undefined ? label : t(key);
}
