// PDF417 barcodes made by zint, read back by ZXing from their pixels (ImageMagick decodes the PNG), then parsed.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';

import { parseAamva } from './aamva';
import { decodePdf417 } from './zxing.bundle';

const dir = mkdtempSync(join(tmpdir(), 'vtn-pdf417-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

// zint's escapes: \n, \r and \xNN stand for those bytes.
function barcodePixels(escaped: string, name: string): { rgba: Uint8ClampedArray; width: number; height: number } {
  const png = join(dir, `${name}.png`);
  execFileSync('zint', ['-b', 'PDF417', '--esc', '--scale=2', '-o', png, '-d', escaped]);
  const [width, height] = execFileSync('identify', ['-format', '%w %h', png], { encoding: 'utf8' })
    .split(' ')
    .map(Number);
  const rgba = new Uint8ClampedArray(execFileSync('convert', [png, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 28 }));
  return { rgba, width: width ?? 0, height: height ?? 0 };
}

const HEADER = '@\\n\\x1E\\rANSI 636014080102DL00410288ZC03290034';
const asMap = (text: string | null): Record<string, string> =>
  Object.fromEntries(parseAamva(text ?? '').map((f) => [f.ontology_key, f.value]));

describe('PDF417 licence barcodes', () => {
  it.each([
    [
      'a US card with its first element glued to the subfile type and a nine-digit ZIP',
      `${HEADER}DLDAQD1234562\\nDCSPUBLIC\\nDACJOHN\\nDBB01151990\\nDAK958231234\\nDCGUSA\\nDBC1\\r`,
      {
        last_name: 'PUBLIC',
        first_name: 'JOHN',
        zip: '95823-1234',
        country: 'USA',
        license_number: 'D1234562',
        gender: 'M',
        date_of_birth: '01/15/1990',
      },
    ],
    [
      'a Canadian card: year-first dates and a postal code with a space',
      `${HEADER}DLDAQ0123-45678\\nDCSTREMBLAY\\nDACJULIE\\nDBB19900115\\nDBA20300115\\nDAKH2X 1Y4\\nDCGCAN\\nDBC2\\r`,
      {
        last_name: 'TREMBLAY',
        first_name: 'JULIE',
        zip: 'H2X1Y4',
        country: 'CAN',
        license_number: '0123-45678',
        gender: 'F',
        date_of_birth: '01/15/1990',
        dl_expiry_date: '01/15/2030',
      },
    ],
    [
      'an older card with the full name only and a ZIP padded with zeros',
      `${HEADER}DLDAAROSSI,ANNA,M,SR\\nDAK958230000\\nDBB01151990\\r`,
      { last_name: 'ROSSI', first_name: 'ANNA', middle_name: 'M SR', zip: '95823', date_of_birth: '01/15/1990' },
    ],
    ['a barcode with no licence elements', 'INVOICE 2024-117 TOTAL 99.00', {}],
  ])('%s', (_what, escaped, want) => {
    const { rgba, width, height } = barcodePixels(escaped, String(_what).slice(0, 12).replace(/\W/g, '_'));
    const text = decodePdf417(rgba, width, height);
    expect(text).not.toBeNull();
    expect(asMap(text)).toEqual(want);
  });

  it('finds no barcode in an image without one', () => {
    const png = join(dir, 'blank.png');
    execFileSync('convert', ['-size', '300x120', 'xc:white', '-fill', 'black', '-draw', 'rectangle 20,20 80,60', png]);
    const rgba = new Uint8ClampedArray(execFileSync('convert', [png, '-depth', '8', 'rgba:-']));
    expect(decodePdf417(rgba, 300, 120)).toBeNull();
  });
});
