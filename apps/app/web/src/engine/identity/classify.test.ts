import { describe, expect, it } from 'vitest';

import { classifyIdImage } from './classify';

const f = (...keys: string[]) => keys.map((ontology_key) => ({ ontology_key, value: 'x' }));

describe('classifyIdImage', () => {
  it.each([
    ['fields from a barcode', f('last_name'), true, '', 'driver_license_back', 'Driver’s licence — back (barcode)'],
    ['a passport number', f('passport_no'), false, '', 'passport_image', 'Passport'],
    ['passport wins over a name', f('first_name'), false, 'REPUBLIC OF X PASSPORT', 'passport_image', 'Passport'],
    ['the French word', f(), false, 'Passeport', 'passport_image', 'Passport'],
    ['the Spanish word', f(), false, 'pasaporte', 'passport_image', 'Passport'],
    ['a name', f('first_name'), false, '', 'driver_license_front', 'Driver’s licence — front'],
    ['a licence number', f('license_no'), false, '', 'driver_license_front', 'Driver’s licence — front'],
    [
      'the back’s words',
      f('city'),
      false,
      'CLASS C  RESTRICTIONS NONE',
      'driver_license_back',
      'Driver’s licence — back',
    ],
    ['organ donor', f(), false, 'Organ Donor', 'driver_license_back', 'Driver’s licence — back'],
    ['"class" inside a word is not the back', f(), false, 'classic', 'document_image', 'ID document'],
    ['the word driver', f(), false, 'DRIVER LICENSE', 'driver_license_front', 'Driver’s licence — front'],
    ['DLN', f(), false, 'DLN 1234', 'driver_license_front', 'Driver’s licence — front'],
    ['nothing known', f('email_address'), false, 'ACME Corp', 'document_image', 'ID document'],
  ])('%s', (_what, fields, isBarcodeBack, text, key, label) => {
    expect(classifyIdImage(fields, { isBarcodeBack, text })).toEqual({ key, label });
  });
});
