import fs from 'node:fs';
import path from 'node:path';
import { XMLParser } from 'fast-xml-parser';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { buildPart, parsePart, XML_OPTIONS } from './xml';
import { scanXml } from './xml-scan';
import { REALWORLD_OFFICE } from '../testing/office-corpus';

const fullParse = (xml: string) => new XMLParser(XML_OPTIONS).parse(xml) as unknown;
// The tree alone, without what the quick reader notes of where each node came from.
const plain = (tree: unknown) => JSON.parse(JSON.stringify(tree)) as unknown;

describe('the quick XML reader', () => {
  it.each([
    [
      'a declaration, namespaces and empty elements',
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:document xmlns:w="u"><w:body><w:p/><w:p></w:p></w:body></w:document>',
    ],
    ['white space between elements and around attributes', '<a >\n  <b  x = \'1\'\ty="2" />\n</a\n>'],
    [
      'references in text and attributes',
      '<t a="&lt;&#10;&#x9;&amp;#38;">&amp;lt; &#160;&#x1F600; &quot;&apos;&gt; ]]></t>',
    ],
    ['line ends of every kind', '<a b="x\r\ny">one\r\ntwo\rthree</a>'],
    ['an empty declaration and a ">" in a value', '<?xml?><a b=">"/>'],
    ['nesting as deep as the full parser takes', '<a>' + '<b>'.repeat(99) + '</b>'.repeat(99) + '</a>'],
    ['values holding "=", ">", "/" and the other quote', `<a x="a=b>c/d'e" y='say "hi"' z=""/>`],
    ['names with digits, dots, dashes and underscores', '<w:p-1.x a_b:c-d.2="1" _x="2"><_y/></w:p-1.x>'],
    ['white space of every kind around "="', '<a x\t=\n"1"\r\n\ty = \'2\'\t/>'],
    ['a line end inside the declaration', '<?xml version="1.0\r\n"?>\r\n<a/>'],
    ['a line end after the declaration only', '<?xml version="1.0"?>\r\n<a b="x"><c>&amp;</c></a>'],
    ['a reference in the declaration', '<?xml version="1&#46;0"?><a/>'],
    [
      'more names than the reader keeps at once',
      '<r>' + Array.from({ length: 5000 }, (_, i) => `<n${i} a${i}="${i}" b="${i}"/>`).join('') + '</r>',
    ],
  ])('reads %s as the full parser does', (_what, xml) => {
    expect(plain(scanXml(xml, true))).toEqual(fullParse(xml));
    expect(scanXml(xml, false)).not.toBeNull();
  });

  // What it does not take goes to the full parser (and its validator), which gives the verdict and the tree.
  it.each([
    ['a comment', '<a><!-- c --></a>'],
    ['CDATA', '<a><![CDATA[x]]></a>'],
    ['a processing instruction', '<?xml version="1.0"?><?mso-application progid="x"?><a/>'],
    ['a DOCTYPE', '<!DOCTYPE a><a/>'],
    ['a bare attribute', '<a b/>'],
    ['an HTML entity', '<a>&nbsp;</a>'],
    ['a reference to a control character', '<a>&#1;</a>'],
    ['a name beyond ASCII', '<été/>'],
    ['nesting deeper than the full parser takes', '<a>' + '<b>'.repeat(100) + '</b>'.repeat(100) + '</a>'],
    ['mismatched tags', '<a><b></a>'],
    ['an unclosed element', '<a><b/>'],
    ['a closing tag never opened', '<a/></a>'],
    ['a repeated attribute', '<a x="1" x="2"/>'],
    ['attributes without space between', '<a x="1"y="2"/>'],
    ['an unquoted value', '<a x=1/>'],
    ['an open quote', '<a x="1></a>'],
    ['"<" in a value', '<a x="<"/>'],
    ['a lone "&"', '<a>fish & chips</a>'],
    ['text outside the root', 'x<a/>'],
    ['two roots', '<a/><b/>'],
    ['no root', '<?xml version="1.0"?>'],
    ['a declaration not at the start', ' <?xml version="1.0"?><a/>'],
    ['a repeated attribute among others', '<a x="1" y="2" z="3" y="4"/>'],
    ['a repeated attribute in the declaration', '<?xml version="1.0" version="1.0"?><a/>'],
    ['"<" in a later value', '<a x="1" y="2<"/>'],
    ['"<" in a value of the declaration', '<?xml version="<"?><a/>'],
    ['a space between "/" and ">"', '<a x="1"/ >'],
    ['an attribute name starting with a digit', '<a 1x="1"/>'],
    ['an attribute without a name', '<a ="1"/>'],
    ['an attribute without a value', '<a x= />'],
    ['an end tag with a longer name', '<a></ab>'],
    ['an end tag with attributes', '<a></a x="1">'],
    ['a tag cut short at the end', '<a><b x="1"'],
  ])('leaves %s to the full parser', (_what, xml) => {
    expect(scanXml(xml, true)).toBeNull();
    expect(scanXml(xml, false)).toBeNull();
  });
});

// The real forms beside the project (shared/corpus), never copied into it.
const DIR = REALWORLD_OFFICE;

describe.skipIf(DIR === null)('every XML part of the real forms', () => {
  const parts = fs
    .readdirSync(DIR ?? '.')
    .filter((file) => /\.(docx|xlsx)$/.test(file))
    .flatMap((file) => {
      const files = unzipSync(new Uint8Array(fs.readFileSync(path.join(DIR!, file))));
      return Object.entries(files)
        .filter(([name]) => /\.(xml|rels)$/.test(name))
        .map(([name, bytes]) => [`${file} ${name}`, bytes] as const);
    });

  it('read quickly as the full parser reads them, and read back the same once written', () => {
    expect(parts.length).toBeGreaterThan(100);
    const left: string[] = [];
    for (const [name, bytes] of parts) {
      const text = new TextDecoder().decode(bytes);
      const quick = scanXml(text, true);
      if (quick === null) left.push(name);
      else expect(plain(quick), name).toEqual(fullParse(text));
      const tree = parsePart(bytes, name);
      expect(plain(parsePart(buildPart(tree), name)), name).toEqual(plain(tree));
    }
    // Only a part holding a processing instruction goes to the full parser.
    expect(left).toEqual(['ph_csc_pds_form212.xlsx customXml/item3.xml']);
  });
});
