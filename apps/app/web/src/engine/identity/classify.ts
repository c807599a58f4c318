import type { ImportedField } from './fields';

/** Under which data-point key a document's picture may be stored, and the text that names it. */
export interface ImageClass {
  key: 'driver_license_back' | 'passport_image' | 'driver_license_front' | 'document_image';
  label: string;
}

const BARCODE_BACK: ImageClass = { key: 'driver_license_back', label: 'Driver’s licence — back (barcode)' };
const PASSPORT: ImageClass = { key: 'passport_image', label: 'Passport' };
const LICENCE_FRONT: ImageClass = { key: 'driver_license_front', label: 'Driver’s licence — front' };
const LICENCE_BACK: ImageClass = { key: 'driver_license_back', label: 'Driver’s licence — back' };
const DOCUMENT: ImageClass = { key: 'document_image', label: 'ID document' };

const FRONT_KEYS = new Set(['first_name', 'last_name', 'date_of_birth', 'address_1', 'license_no']);
const BACK_WORDS =
  /\b(class|restr|restrictions|endorsement|gvwr|commercial|legal presence|organ donor|noncommercial)\b/i;

export function classifyIdImage(
  fields: readonly ImportedField[],
  { isBarcodeBack, text }: { isBarcodeBack: boolean; text: string },
): ImageClass {
  const has = (key: string): boolean => fields.some((f) => f.ontology_key === key);
  if (isBarcodeBack) return BARCODE_BACK;
  if (has('passport_no') || /passport|passeport|pasaporte/i.test(text)) return PASSPORT;
  if (fields.some((f) => FRONT_KEYS.has(f.ontology_key))) return LICENCE_FRONT;
  if (BACK_WORDS.test(text)) return LICENCE_BACK;
  if (/driver|licen[sc]e|\bdln\b/i.test(text)) return LICENCE_FRONT;
  return DOCUMENT;
}
