import { strToU8, zipSync } from 'fflate';

/** The profile the Office tests fill from; "007" must stay text and the address holds characters XML escapes. */
export const PROFILE = {
  full_name: 'Ada Lovelace',
  date_of_birth: '12/10/1815',
  nationality: 'British',
  passport_no: '007',
  phone: '+44 20 7946 0000',
  address: "12 St James's Sq & <Annex>",
} as const;

export function without<K extends keyof typeof PROFILE>(...keys: K[]): Record<string, string> {
  return Object.fromEntries(Object.entries(PROFILE).filter(([k]) => !keys.includes(k as K)));
}

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const CONTENT_TYPES =
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>';
const RELS =
  '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" ' +
  'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>';

/** The smallest .docx that readers accept, around the given body XML (for cases no writer produces). */
export function minimalDocx(body: string): Uint8Array {
  return zipSync({
    '[Content_Types].xml': strToU8(CONTENT_TYPES),
    '_rels/.rels': strToU8(RELS),
    'word/document.xml': strToU8(`<w:document ${W}><w:body>${body}</w:body></w:document>`),
  });
}

export const paragraphXml = (text: string) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;

export interface RawEntry {
  name: string;
  /** The stored bytes: already deflated when `method` is 8. */
  data: Uint8Array;
  method?: 0 | 8 | number;
  /** The expanded size the headers declare (which a bomb may understate). */
  declaredSize: number;
  flags?: number;
}

/** A zip written byte by byte, for containers no honest writer makes (lying sizes, odd flags, many copies). */
export function rawZip(entries: readonly RawEntry[]): Uint8Array {
  const chunks: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  const header = (size: number, fill: (v: DataView) => void) => {
    const bytes = new Uint8Array(size);
    fill(new DataView(bytes.buffer));
    return bytes;
  };
  for (const e of entries) {
    const name = strToU8(e.name);
    const common = (v: DataView, at: number) => {
      v.setUint16(at, e.flags ?? 0, true);
      v.setUint16(at + 2, e.method ?? 8, true);
      v.setUint32(at + 12, e.data.length, true);
      v.setUint32(at + 16, e.declaredSize, true);
      v.setUint16(at + 20, name.length, true);
    };
    const local = header(30, (v) => {
      v.setUint32(0, 0x04034b50, true);
      v.setUint16(4, 20, true);
      common(v, 6);
    });
    central.push(
      header(46, (v) => {
        v.setUint32(0, 0x02014b50, true);
        v.setUint16(4, 20, true);
        v.setUint16(6, 20, true);
        common(v, 8);
        v.setUint32(42, offset, true);
      }),
      name,
    );
    chunks.push(local, name, e.data);
    offset += local.length + name.length + e.data.length;
  }
  const dirSize = central.reduce((n, c) => n + c.length, 0);
  const end = header(22, (v) => {
    v.setUint32(0, 0x06054b50, true);
    v.setUint16(8, entries.length, true);
    v.setUint16(10, entries.length, true);
    v.setUint32(12, dirSize, true);
    v.setUint32(16, offset, true);
  });
  const all = [...chunks, ...central, end];
  const out = new Uint8Array(all.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of all) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

const SHEET_NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"';

/** The smallest .xlsx that readers accept: one sheet named "S" holding the given rows. */
export function minimalXlsx(rows: string): Uint8Array {
  const ct = (part: string, type: string) =>
    `<Override PartName="/${part}" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.${type}+xml"/>`;
  return zipSync({
    '[Content_Types].xml': strToU8(
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        ct('xl/workbook.xml', 'sheet.main') +
        ct('xl/worksheets/sheet1.xml', 'worksheet') +
        '</Types>',
    ),
    '_rels/.rels': strToU8(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" ' +
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    ),
    'xl/workbook.xml': strToU8(
      `<workbook ${SHEET_NS} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">` +
        '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
    ),
    'xl/_rels/workbook.xml.rels': strToU8(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" ' +
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    ),
    'xl/worksheets/sheet1.xml': strToU8(`<worksheet ${SHEET_NS}><sheetData>${rows}</sheetData></worksheet>`),
  });
}

export const inlineCell = (ref: string, text: string) => `<c r="${ref}" t="inlineStr"><is><t>${text}</t></is></c>`;

export const formulaCell = (ref: string, formula: string, value: string) =>
  `<c r="${ref}"><f>${formula}</f><v>${value}</v></c>`;

export interface SheetXml {
  name: string;
  /** The sheet's `sheetId`. */
  id: number;
  rows: string;
}

const CHAIN_PART = 'xl/calcChain.xml';

/**
 * A workbook of the given sheets (parts sheet1.xml, sheet2.xml… in the order given) and defined names, with a
 * calculation chain of the given `<c>` entries listed in its relationships and content types.
 */
export function chainXlsx(
  sheets: readonly SheetXml[],
  names: Readonly<Record<string, string>>,
  chain: string,
): Uint8Array {
  const ct = (part: string, type: string) =>
    `<Override PartName="/${part}" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.${type}+xml"/>`;
  const rel = (id: string, type: string, target: string) =>
    `<Relationship Id="${id}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/${type}" Target="${target}"/>`;
  const parts: Record<string, Uint8Array> = {
    '[Content_Types].xml': strToU8(
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        ct('xl/workbook.xml', 'sheet.main') +
        sheets.map((_, k) => ct(`xl/worksheets/sheet${k + 1}.xml`, 'worksheet')).join('') +
        ct(CHAIN_PART, 'calcChain') +
        '</Types>',
    ),
    '_rels/.rels': strToU8(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        rel('rId1', 'officeDocument', 'xl/workbook.xml') +
        '</Relationships>',
    ),
    'xl/workbook.xml': strToU8(
      `<workbook ${SHEET_NS} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>` +
        sheets.map((s, k) => `<sheet name="${s.name}" sheetId="${s.id}" r:id="rId${k + 1}"/>`).join('') +
        '</sheets><definedNames>' +
        Object.entries(names)
          .map(([name, ref]) => `<definedName name="${name}">${ref}</definedName>`)
          .join('') +
        '</definedNames></workbook>',
    ),
    'xl/_rels/workbook.xml.rels': strToU8(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        sheets.map((_, k) => rel(`rId${k + 1}`, 'worksheet', `worksheets/sheet${k + 1}.xml`)).join('') +
        rel('rIdChain', 'calcChain', 'calcChain.xml') +
        '</Relationships>',
    ),
    [CHAIN_PART]: strToU8(
      `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain ${SHEET_NS}>${chain}</calcChain>`,
    ),
  };
  sheets.forEach((s, k) => {
    parts[`xl/worksheets/sheet${k + 1}.xml`] = strToU8(
      `<worksheet ${SHEET_NS}><sheetData>${s.rows}</sheetData></worksheet>`,
    );
  });
  return zipSync(parts);
}

/** A profile as identity import and the vault screen leave it: separate name parts, address lines, phones. */
export const RICH_PROFILE = {
  full_name: 'Ada Lovelace',
  first_name: 'Ada',
  last_name: 'Lovelace',
  date_of_birth: '12/10/1815',
  gender: 'F',
  occupation: 'Mathematician',
  marital_status: 'Single',
  place_of_birth: 'London',
  nationality: 'British',
  passport_no: '007',
  phone: '+44 20 7946 0000',
  cell_phone: '+44 7700 900123',
  email_address: 'ada@example.org',
  address_1: "12 St James's Square",
  city: 'London',
  state: 'Middlesex',
  zip: 'SW1Y 4JH',
  country: 'United Kingdom',
} as const;
