import { FieldList, type ImportedField } from './fields';

// The elements read, each a three-letter identifier at the start of a line (or of the text).
const ELEMENTS = new Set([
  'DCS',
  'DAB',
  'DAC',
  'DCT',
  'DAD',
  'DAA',
  'DAG',
  'DAH',
  'DAI',
  'DAJ',
  'DAK',
  'DCG',
  'DAQ',
  'DBC',
  'DBB',
  'DBA',
  'DBD',
]);

const ELEMENT_LINE = /^(D[A-Z]{2})(.*)$/;
// A subfile begins with its two-letter type, glued to its first element: at the start of a line ("DLDAQ…"),
// or right after the header and its subfile designators ("ANSI 636014040002DL00410279ZC03200024DLDAQ…").
const SUBFILE_START = /^(?:[^A-Za-z0-9]*ANSI ?\d{8,12}(?:[A-Z]{2}\d{8})+)?(?:DL|ID)(D[A-Z]{2})(.*)$/;

function elementValues(text: string): Map<string, string> {
  const values = new Map<string, string>();
  for (const line of text.split(/\r\n|\r|\n/)) {
    const m = SUBFILE_START.exec(line) ?? ELEMENT_LINE.exec(line);
    const id = m?.[1];
    if (id === undefined || !ELEMENTS.has(id) || values.has(id)) continue;
    const value = (m?.[2] ?? '').trim().replace(/,+$/, '').trim();
    if (value !== '') values.set(id, value);
  }
  return values;
}

function postalCode(raw: string): string {
  const code = raw.replace(/\s+/g, '');
  if (!/^\d{9}$/.test(code)) return code;
  return code.endsWith('0000') ? code.slice(0, 5) : `${code.slice(0, 5)}-${code.slice(5)}`;
}

// MM/DD/YYYY from eight digits, read year first on Canadian cards and month first elsewhere.
function cardDate(raw: string | undefined, canadian: boolean): string {
  const digits = (raw ?? '').replace(/\D/g, '');
  if (digits.length !== 8) return '';
  const [year, month, day] = canadian
    ? [digits.slice(0, 4), digits.slice(4, 6), digits.slice(6, 8)]
    : [digits.slice(4, 8), digits.slice(0, 2), digits.slice(2, 4)];
  return `${month}/${day}/${year}`;
}

/** The fields of a driving-licence barcode's text (AAMVA elements). Never throws. */
export function parseAamva(input: string): ImportedField[] {
  const values = elementValues(typeof input === 'string' ? input : '');
  const get = (...ids: string[]): string => ids.map((id) => values.get(id)).find((v) => v !== undefined) ?? '';
  const fields = new FieldList();

  let last = get('DCS', 'DAB');
  let first = get('DAC', 'DCT');
  let middle = get('DAD');
  if (last === '' && first === '') {
    const parts = get('DAA')
      .split(',')
      .map((p) => p.trim());
    last = parts[0] ?? '';
    first = parts[1] ?? '';
    // The middle-name element stays when the full name has no middle part of its own.
    if (middle === '')
      middle = parts
        .slice(2)
        .filter((p) => p !== '')
        .join(' ');
  }
  fields.add('last_name', last);
  fields.add('first_name', first);
  fields.add('middle_name', middle);
  fields.add('address_1', get('DAG'));
  fields.add('address_2', get('DAH'));
  fields.add('city', get('DAI'));
  fields.add('state', get('DAJ'));
  fields.add('zip', postalCode(get('DAK')));
  const country = get('DCG');
  fields.add('country', country);
  fields.add('license_number', get('DAQ'));
  fields.add('gender', ({ '1': 'M', '2': 'F' } as Record<string, string>)[get('DBC')] ?? '');
  const canadian = /can/i.test(country);
  fields.add('date_of_birth', cardDate(values.get('DBB'), canadian));
  fields.add('dl_expiry_date', cardDate(values.get('DBA'), canadian));
  fields.add('dl_issue_date', cardDate(values.get('DBD'), canadian));
  return fields.toArray();
}
