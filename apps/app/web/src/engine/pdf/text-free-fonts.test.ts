// Which embedded TrueType programs the page text can be read without, and the stand-in the reader takes for them.
import { PDFDict, PDFDocument, PDFName, PDFNumber, PDFRef } from 'pdf-lib';
import { describe, expect, test } from 'vitest';

import { pdfjs, withPdfJs } from '../pdfjs';
import { fixture } from '../testing/fixtures';
import { loadPdf } from './load';
import { pageTextItems } from './render';
import { textFreeFontPrograms } from './text-free-fonts';
import { textOnlyCopy } from './text-only-copy';

const name = (n: string) => PDFName.of(n);

/** The LibreOffice fixture's serif font: a symbolic TrueType subset with a ToUnicode map and no encoding. */
function serifFont(doc: PDFDocument): { font: PDFDict; descriptor: PDFDict; program: PDFRef } {
  const fonts = doc.getPage(0).node.Resources()?.lookup(name('Font'), PDFDict);
  const font = fonts?.lookup(name('F1'), PDFDict);
  const descriptor = font?.lookup(name('FontDescriptor'), PDFDict);
  const program = descriptor?.get(name('FontFile2'));
  if (font === undefined || descriptor === undefined || !(program instanceof PDFRef)) {
    throw new Error('the fixture has no embedded serif font');
  }
  return { font, descriptor, program };
}

type Edit = (doc: PDFDocument, font: PDFDict, descriptor: PDFDict) => void;

const withoutMap = (font: PDFDict) => font.delete(name('ToUnicode'));

describe('textFreeFontPrograms', () => {
  test.each<[string, boolean, Edit]>([
    ['a symbolic font with a ToUnicode map', true, () => {}],
    ['a symbolic font with neither map nor encoding', false, (_doc, font) => withoutMap(font)],
    [
      'a symbolic font with a base encoding',
      true,
      (_doc, font) => {
        withoutMap(font);
        font.set(name('Encoding'), name('WinAnsiEncoding'));
      },
    ],
    [
      'a symbolic font whose encoding the reader does not count as one',
      false,
      (_doc, font) => {
        withoutMap(font);
        font.set(name('Encoding'), name('StandardEncoding'));
      },
    ],
    [
      'a symbolic font with differences',
      true,
      (doc, font) => {
        withoutMap(font);
        font.set(name('Encoding'), doc.context.obj({ Differences: [32, name('space')] }));
      },
    ],
    [
      'a symbolic font with empty differences',
      false,
      (doc, font) => {
        withoutMap(font);
        font.set(name('Encoding'), doc.context.obj({ Differences: doc.context.obj([]) }));
      },
    ],
    [
      'a font not marked symbolic',
      true,
      (_doc, font, descriptor) => {
        withoutMap(font);
        descriptor.set(name('Flags'), PDFNumber.of(32));
      },
    ],
    [
      'a program another font on the page needs',
      false,
      (doc, font) => {
        const twin = doc.context.obj({});
        for (const [key, value] of font.entries()) twin.set(key, value);
        twin.delete(name('ToUnicode'));
        doc.getPage(0).node.Resources()?.lookup(name('Font'), PDFDict).set(name('Twin'), doc.context.register(twin));
      },
    ],
  ])('%s: freed %s', async (_case, freed, edit) => {
    const doc = await PDFDocument.load(fixture('libreoffice'));
    const { font, descriptor, program } = serifFont(doc);
    edit(doc, font, descriptor);
    const edited = await doc.save({ useObjectStreams: false });
    const reloaded = await loadPdf(edited);
    const programs = textFreeFontPrograms(reloaded, reloaded.getPages()).map((r) => r.toString());
    expect(programs.includes(serifFont(reloaded).program.toString())).toBe(freed);
    expect(program.toString()).toBe(serifFont(reloaded).program.toString());
    // whatever stands in, the words read are the same
    expect(await pageTextItems(textOnlyCopy(edited, reloaded))).toEqual(await pageTextItems(edited));
  });

  test('the reader takes the stand-in as the embedded program, not as a missing one', async () => {
    const bytes = fixture('libreoffice');
    const doc = await loadPdf(bytes);
    const { program } = serifFont(doc);
    expect(textFreeFontPrograms(doc, doc.getPages()).map((r) => r.toString())).toContain(program.toString());
    const loaded = await withPdfJs(textOnlyCopy(bytes, doc), async (pdf) => {
      const page = await pdf.getPage(1);
      const list = await page.getOperatorList();
      const names = list.fnArray.flatMap((fn, i) => (fn === pdfjs.OPS.setFont ? [String(list.argsArray[i][0])] : []));
      return [...new Set(names)].map((n) => page.commonObjs.get(n) as { name: string; missingFile: boolean });
    });
    const serif = loaded.filter((f) => f.name.includes('DejaVuSerif'));
    expect(serif).toHaveLength(1);
    expect(serif[0]?.missingFile).toBe(false);
  });
});
