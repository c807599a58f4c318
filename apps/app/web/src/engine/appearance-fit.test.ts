import { execFileSync } from 'node:child_process';

import { describe, expect, test, vi } from 'vitest';

import { applyFieldEdits } from './pdf/fields';
import { fixture, tempPdf } from './testing/fixtures';
import { fittingSize, MIN_READABLE_SIZE } from './text-fit';

vi.setConfig({ testTimeout: 60_000 });

// pypdf reads each box's drawn appearance: its text size, the text it shows, and the widest line's width as
// reportlab measures Helvetica, against the box's width.
const DRAWN = `
import json, re, sys
from pypdf import PdfReader
from reportlab.pdfbase.pdfmetrics import stringWidth
reader = PdfReader(sys.argv[1])
out = {}
for annot in reader.pages[0]['/Annots']:
    a = annot.get_object()
    stream = a['/AP']['/N'].get_object().get_data().decode('latin-1')
    size = float(re.findall(r'([0-9.]+) Tf', stream)[-1])
    lines = [bytes.fromhex(m).decode('latin-1') for m in re.findall(r'<([0-9A-Fa-f]*)> Tj', stream)]
    width = float(a['/Rect'][2]) - float(a['/Rect'][0])
    out[a['/T']] = {'size': size, 'text': ' '.join(lines), 'widest': max([stringWidth(l, 'Helvetica', size) for l in lines] or [0]), 'width': width, 'value': str(a.get('/V', ''))}
print(json.dumps(out))
`;

function drawn(
  bytes: Uint8Array,
): Record<string, { size: number; text: string; widest: number; width: number; value: string }> {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', DRAWN, tempPdf(bytes)], { encoding: 'utf8' }));
}

const ADDRESS = '742 Evergreen Terrace, Apt 5B, Springfield, IL, 62704';

describe('a value wider than its box', () => {
  test('is drawn whole: smaller on one line, wrapped in a box of several lines; a box too small for a readable size stays empty', async () => {
    const out = await applyFieldEdits(fixture('narrow-boxes'), { one_line: ADDRESS, lines: ADDRESS, tiny: ADDRESS });
    const got = drawn(out);
    const one = got.one_line!;
    expect(one.text).toBe(ADDRESS);
    expect(one.size).toBeLessThan(10);
    expect(one.size).toBeGreaterThanOrEqual(MIN_READABLE_SIZE);
    expect(one.widest).toBeLessThanOrEqual(one.width - 2);
    const lines = got.lines!;
    expect(lines.text.replace(/\s+/g, ' ')).toBe(ADDRESS);
    expect(lines.size).toBe(10); // wraps at its own size
    expect(lines.widest).toBeLessThanOrEqual(lines.width - 2);
    expect(got.tiny).toMatchObject({ value: '', text: '' });
  });

  test("a value that fits keeps the box's own size", async () => {
    const got = drawn(await applyFieldEdits(fixture('narrow-boxes'), { one_line: 'Springfield' }));
    expect(got.one_line).toMatchObject({ size: 10, text: 'Springfield' });
  });
});

describe('fittingSize', () => {
  // Every character 0.5 em wide and 1 em high.
  const font = { widthOfTextAtSize: (t: string, s: number) => t.length * s * 0.5, heightAtSize: (s: number) => s };
  test.each<[string, number, { width: number; height: number }, boolean, number | undefined]>([
    ['abcd', 10, { width: 20, height: 12 }, false, 10],
    ['abcdefgh', 10, { width: 20, height: 12 }, false, 5 < MIN_READABLE_SIZE ? undefined : 5],
    ['abcdef', 10, { width: 24, height: 12 }, false, 8],
    ['ab cd ef', 10, { width: 20, height: 40 }, true, 10],
    ['ab cd ef gh ij', 10, { width: 20, height: 40 }, true, 8],
    ['abcdefghijkl', 10, { width: 20, height: 40 }, true, undefined],
    ['abcd', 0, { width: 20, height: 12 }, false, 0],
    ['abcdefghij', 0, { width: 20, height: 12 }, false, undefined],
  ])('%j at %d in %j (several lines: %s) → %s', (text, size, room, multiline, fit) => {
    expect(fittingSize(text, font, size, room, multiline)).toBe(fit);
  });
});
