import fs from 'node:fs';
import path from 'node:path';
import { unzipSync } from 'fflate';
import { XMLParser } from 'fast-xml-parser';
import { describe, expect, it, vi } from 'vitest';
import { afresh, readWord, type NodeReader } from './word-reading';
import { childrenOf, descendants, parsePart, tagOf, XML_OPTIONS, type XmlNode } from './xml';
import { officeFixture, type OfficeFixture } from '../testing/office-fixtures';
import { REALWORLD_OFFICE } from '../testing/office-corpus';

vi.setConfig({ testTimeout: 120_000 });

const NS =
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' +
  'xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" xmlns:v="urn:schemas-microsoft-com:vml"';
const run = (text: string, props = '') => `<w:r>${props}<w:t>${text}</w:t></w:r>`;
const cell = (...content: string[]) => `<w:tc>${content.join('')}</w:tc>`;
const table = (...rows: string[][]) => `<w:tbl>${rows.map((r) => `<w:tr>${r.join('')}</w:tr>`).join('')}</w:tbl>`;
const control = (props: string, content: string) =>
  `<w:sdt><w:sdtPr>${props}</w:sdtPr><w:sdtContent>${content}</w:sdtContent></w:sdt>`;

// What the label pass meets in forms, and some it should never meet but must read alike all the same.
const BODY = [
  table([
    cell(`<w:p>${run('Name')}${control('<w:showingPlcHdr/>', run('Click or tap here to enter text.'))}</w:p>`),
    cell('<w:p/>', `<w:p>${run('___', '<w:rPr><w:sz w:val="20"/></w:rPr>')}<w:r><w:tab/></w:r></w:p>`),
    // A table two deep in a cell: the cell holds both.
    cell(table([cell(table([cell(`<w:p>${run('deep')}</w:p>`)]))]), '<w:p/>'),
  ]),
  // A table in a text box inside a paragraph.
  `<w:p>${run('Box:')}<w:r><w:pict><v:textbox><w:txbxContent>${table([cell(`<w:p>${run('in box')}</w:p>`)])}</w:txbxContent></v:textbox></w:pict></w:r></w:p>`,
  // A check box showing its placeholder is text of the form; a text element holding a run is odd.
  `<w:p>${control('<w:showingPlcHdr/><w14:checkbox/>', run('☐'))}<w:r><w:t>odd${run('inner')}</w:t></w:r></w:p>`,
  // A paragraph inside a placeholder is read as itself, while its text is none of the cell's.
  table([cell(control('<w:showingPlcHdr/>', `<w:p>${run('Enter a date.')}</w:p>`), `<w:p>${run('Date')}</w:p>`)]),
].join('');
const DOCUMENT = `<?xml version="1.0" encoding="UTF-8"?><w:document ${NS}><w:body>${BODY}<w:sectPr/></w:body></w:document>`;

const quickTree = (xml: string) => parsePart(new TextEncoder().encode(xml), 'word/document.xml');
const fullTree = (xml: string) => new XMLParser(XML_OPTIONS).parse(xml) as XmlNode[];
const documentOf = (bytes: Uint8Array) => new TextDecoder().decode(unzipSync(bytes)['word/document.xml']!);

/** Every paragraph and cell of the tree, and a number for each element in document order. */
function numbered(tree: XmlNode[]): { wholes: XmlNode[]; ids: Map<XmlNode, number> } {
  const ids = new Map<XmlNode, number>();
  const visit = (nodes: readonly XmlNode[]) => {
    for (const node of nodes) {
      const tag = tagOf(node);
      if (tag === undefined) continue;
      ids.set(node, ids.size);
      const kids = node[tag];
      if (Array.isArray(kids)) visit(kids as XmlNode[]);
    }
  };
  visit(tree);
  const wholes = [...ids.keys()].filter((node) => ['w:p', 'w:tc'].includes(tagOf(node)!));
  return { wholes, ids };
}

/** Everything a reader says of a node, the nodes it names by their numbers. */
function answers(read: NodeReader, node: XmlNode, ids: Map<XmlNode, number>) {
  const named = (nodes: readonly XmlNode[]) => nodes.map((n) => ids.get(n));
  const last = read.lastTextRun(node);
  return {
    formText: read.formText(node),
    wordText: read.wordText(node),
    tables: named(read.tablesIn(node)),
    paragraphs: named(read.paragraphsIn(node)),
    controls: named(read.controlsIn(node)),
    lastTextRun: last && ids.get(last),
  };
}

/** Paragraphs and tables not entered, and paragraphs met without entering one with the cell they are in. */
function outline(tree: XmlNode[]): { blocks: XmlNode[]; outer: Array<[XmlNode, XmlNode | undefined]> } {
  const blocks: XmlNode[] = [];
  const outer: Array<[XmlNode, XmlNode | undefined]> = [];
  const visit = (nodes: readonly XmlNode[], cell: XmlNode | undefined, inBlock: boolean) => {
    for (const node of nodes) {
      const tag = tagOf(node);
      if (tag === undefined) continue;
      if (tag === 'w:p') outer.push([node, cell]);
      if ((tag === 'w:p' || tag === 'w:tbl') && !inBlock) blocks.push(node);
      if (tag !== 'w:p') visit(childrenOf(node), tag === 'w:tc' ? node : cell, inBlock || tag === 'w:tbl');
    }
  };
  visit(tree, undefined, false);
  return { blocks, outer };
}

function expectReadAlike(tree: XmlNode[]): void {
  const { wholes, ids } = numbered(tree);
  const reading = readWord(tree);
  const named = (nodes: ReadonlyArray<XmlNode | undefined>) => nodes.map((n) => n && ids.get(n));
  expect(named(reading.controls)).toEqual(named(descendants(tree, 'w:sdt')));
  const { blocks, outer } = outline(tree);
  expect(named(reading.blocks)).toEqual(named(blocks));
  expect(reading.outerParagraphs.map(named)).toEqual(outer.map(named));
  for (const node of wholes) expect(answers(reading, node, ids)).toEqual(answers(afresh, node, ids));
}

describe('readWord', () => {
  it.each([
    ['the quick reader', quickTree],
    ['the full parser', fullTree],
  ])('answers as the tree read afresh does, for every paragraph and cell, from %s', (_, parse) => {
    expectReadAlike(parse(DOCUMENT));
  });

  it('keeps placeholders out of the form text only, and reads odd text elements in full', () => {
    const tree = quickTree(DOCUMENT);
    const reading = readWord(tree);
    // The tables nested in a cell and in a text box, and the paragraphs inside them, are no blocks of the body.
    expect(reading.blocks.map((n) => tagOf(n))).toEqual(['w:tbl', 'w:p', 'w:p', 'w:tbl']);
    expect(reading.outerParagraphs.filter(([, cell]) => cell === undefined)).toHaveLength(2);
    const [name, blank, nested] = descendants(tree, 'w:tc');
    expect([reading.formText(name!), reading.wordText(name!)]).toEqual([
      'Name',
      'NameClick or tap here to enter text.',
    ]);
    expect(reading.formText(blank!)).toBe('___');
    expect(reading.tablesIn(nested!)).toHaveLength(2);
    const odd = descendants(tree, 'w:p').find((p) => reading.wordText(p).includes('odd'))!;
    expect([reading.formText(odd), reading.wordText(odd)]).toEqual(['☐odd', '☐oddinner']);
    const inside = descendants(tree, 'w:p').find((p) => reading.wordText(p) === 'Enter a date.')!;
    const dated = descendants(tree, 'w:tc').at(-1)!;
    expect([reading.formText(inside), reading.formText(dated), reading.wordText(dated)]).toEqual([
      'Enter a date.',
      'Date',
      'Enter a date.Date',
    ]);
  });

  const fixtures: OfficeFixture[] = ['placeholders.docx', 'content-controls.docx', 'nested.docx', 'shapes.docx'];
  it.each(fixtures)('answers as the tree read afresh does in %s', (name) => {
    expectReadAlike(quickTree(documentOf(officeFixture(name))));
  });

  const realForms = REALWORLD_OFFICE ? fs.readdirSync(REALWORLD_OFFICE).filter((f) => f.endsWith('.docx')) : [];
  it.skipIf(realForms.length === 0).each(realForms)('answers as the tree read afresh does in %s', (name) => {
    const xml = documentOf(new Uint8Array(fs.readFileSync(path.join(REALWORLD_OFFICE!, name))));
    expectReadAlike(quickTree(xml));
    expectReadAlike(fullTree(xml));
  });
});
