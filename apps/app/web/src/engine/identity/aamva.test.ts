import { describe, expect, it } from 'vitest';

import { parseAamva } from './aamva';

const asMap = (text: string): Record<string, string> =>
  Object.fromEntries(parseAamva(text).map((f) => [f.ontology_key, f.value]));

// A licence's barcode text as cards carry it: header, subfile designator, then the subfile glued to its type.
const US_CARD = [
  '@',
  '\x1e\rANSI 636014080102DL00410288ZC03290034DLDAQD1234562',
  'DCSPUBLIC',
  'DACJOHN',
  'DADQUINCY',
  'DBD08312013',
  'DBB01151990',
  'DBA01152030',
  'DBC1',
  'DAG123 MAIN STREET',
  'DAHAPT 4',
  'DAISACRAMENTO',
  'DAJCA',
  'DAK958230000  ',
  'DCGUSA',
  'DAAPUBLIC,JOHN,Q',
  '\rZCZCAY\r',
].join('\n');

describe('parseAamva', () => {
  it('reads a US card, every element in the fixed order, the glued first element included', () => {
    expect(parseAamva(US_CARD)).toEqual([
      { ontology_key: 'last_name', value: 'PUBLIC' },
      { ontology_key: 'first_name', value: 'JOHN' },
      { ontology_key: 'middle_name', value: 'QUINCY' },
      { ontology_key: 'address_1', value: '123 MAIN STREET' },
      { ontology_key: 'address_2', value: 'APT 4' },
      { ontology_key: 'city', value: 'SACRAMENTO' },
      { ontology_key: 'state', value: 'CA' },
      { ontology_key: 'zip', value: '95823' },
      { ontology_key: 'country', value: 'USA' },
      { ontology_key: 'license_number', value: 'D1234562' },
      { ontology_key: 'gender', value: 'M' },
      { ontology_key: 'date_of_birth', value: '01/15/1990' },
      { ontology_key: 'dl_expiry_date', value: '01/15/2030' },
      { ontology_key: 'dl_issue_date', value: '08/31/2013' },
    ]);
  });

  it.each([
    ['a full name alone', 'DAAROSSI,ANNA,M,SR', { last_name: 'ROSSI', first_name: 'ANNA', middle_name: 'M SR' }],
    [
      'the middle-name element beside a full name without one',
      'DAAROSSI,ANNA\nDADQUINCY',
      { last_name: 'ROSSI', first_name: 'ANNA', middle_name: 'QUINCY' },
    ],
    [
      "the middle-name element wins over the full name's further names",
      'DAAROSSI,ANNA,M\nDADMARIA',
      { last_name: 'ROSSI', first_name: 'ANNA', middle_name: 'MARIA' },
    ],
    [
      'family and first names win over the full name',
      'DAAROSSI,ANNA\nDCSVERDI\nDACLUCA',
      { last_name: 'VERDI', first_name: 'LUCA' },
    ],
    ['older family and first name elements', 'DABBIANCHI\nDCTGIULIA', { last_name: 'BIANCHI', first_name: 'GIULIA' }],
    ['trailing commas are dropped', 'DCSNERI,\nDACPIA,,', { last_name: 'NERI', first_name: 'PIA' }],
    [
      'a subfile on its own line',
      'ANSI 636014080102DL00410288\nDLDAQX99\nDCSLEE',
      { last_name: 'LEE', license_number: 'X99' },
    ],
    ['an identity-card subfile', 'IDDAQ555\nDCSKIM', { last_name: 'KIM', license_number: '555' }],
    ['nine digits ending in four zeros', 'DAK958230000', { zip: '95823' }],
    ['any other nine digits', 'DAK958231234', { zip: '95823-1234' }],
    ['a Canadian postal code', 'DAKA1B 2C3\nDCGCAN', { zip: 'A1B2C3', country: 'CAN' }],
    ['a Canadian date is year first', 'DCGcan\nDBB19900115', { country: 'can', date_of_birth: '01/15/1990' }],
    ['a US date is month first', 'DCGUSA\nDBB01151990', { country: 'USA', date_of_birth: '01/15/1990' }],
    ['a date with separators', 'DBB01-15-1990', { date_of_birth: '01/15/1990' }],
    ['a date of seven digits', 'DBB0115199', {}],
    ['sex 2', 'DBC2', { gender: 'F' }],
    ['sex 9', 'DBC9', {}],
    ['empty elements', 'DCS\nDAC   \nDAQ', {}],
    ['no AAMVA elements', 'hello world\n1234\nDLX', {}],
    ['an element in the middle of a line is not read', 'xxDCSLEE', {}],
  ])('%s', (_what, text, want) => {
    expect(asMap(text)).toEqual(want);
  });

  it('keeps the first value of an element', () => {
    expect(asMap('DCSFIRST\nDCSSECOND')).toEqual({ last_name: 'FIRST' });
  });

  it('never throws on input that is not text', () => {
    expect(parseAamva(null as unknown as string)).toEqual([]);
  });
});
