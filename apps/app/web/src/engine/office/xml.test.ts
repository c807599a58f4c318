import { describe, expect, it } from 'vitest';
import {
  buildPart,
  childrenOf,
  descendants,
  element,
  ownText,
  parsePart,
  setAttr,
  setText,
  textIn,
  textNode,
  type XmlNode,
} from './xml';

const read = (xml: string) => parsePart(new TextEncoder().encode(xml), 'part.xml');
const written = (tree: XmlNode[]) => new TextDecoder().decode(buildPart(tree));
// The tree alone, as if no node had been read from the text: every node is written anew.
const roundTrip = (xml: string) => written(JSON.parse(JSON.stringify(read(xml))) as XmlNode[]);

describe('a part parsed and rebuilt', () => {
  const cases: Array<[what: string, xml: string, rebuilt: string]> = [
    [
      'keeps numeric-looking text and attributes as written',
      '<c r="A1" v="007" b="true" x="1e5"><v>007</v><t>0x1F</t><n> 1.50 </n></c>',
      '<c r="A1" v="007" b="true" x="1e5"><v>007</v><t>0x1F</t><n> 1.50 </n></c>',
    ],
    [
      'keeps white space in text',
      '<w:t xml:space="preserve">  two  spaces </w:t>',
      '<w:t xml:space="preserve">  two  spaces </w:t>',
    ],
    [
      'escapes what it must and nothing more',
      '<t a="&amp;&quot;">&lt;b&gt; &amp;amp; fish &amp; chips</t>',
      '<t a="&amp;&quot;">&lt;b&gt; &amp;amp; fish &amp; chips</t>',
    ],
    // A character reference becomes its character, not the text "&#160;".
    ['decodes character references', '<t a="&#x41;">&#160;&#x2014;&#128512;</t>', '<t a="A">\u00a0—😀</t>'],
    [
      'keeps the declaration and empty elements',
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<a><b/><c></c></a>',
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a><b></b><c></c></a>',
    ],
    ['reads a byte-order mark as nothing', '\ufeff<a>x</a>', '<a>x</a>'],
    [
      'writes text beyond ASCII as UTF-8',
      '<t a="ü">' + 'Ünïcødé 漢字 😀 '.repeat(40) + '</t>',
      '<t a="ü">' + 'Ünïcødé 漢字 😀 '.repeat(40) + '</t>',
    ],
  ];
  it.each(cases)('%s', (_what, xml, rebuilt) => {
    expect(roundTrip(xml)).toBe(rebuilt);
  });

  it.each([
    ['<!DOCTYPE a [<!ENTITY e "x">]><a>&e;</a>', /declares a DOCTYPE/],
    ['<?xml version="1.0"?>\n<!-- c --> <!DOCTYPE a><a/>', /declares a DOCTYPE/],
    ['<a><b></a>', /^part\.xml does not parse: .*\(line 1, column \d+\)\.$/],
    ['<a x="1></a>', /^part\.xml does not parse/],
    ['just text', /^part\.xml does not parse/],
  ])('refuses %j', (xml, message) => {
    expect(() => roundTrip(xml)).toThrow(message);
  });

  it('accepts the word DOCTYPE inside the document text', () => {
    expect(roundTrip('<a>&lt;!DOCTYPE html&gt; <![CDATA[<!DOCTYPE x>]]></a>')).toBe(
      '<a>&lt;!DOCTYPE html&gt; &lt;!DOCTYPE x&gt;</a>',
    );
  });
});

describe('a part changed in places', () => {
  const xml =
    "<?xml version='1.0'?>\r\n<r xmlns:w='u'><w:p w:x = '1'><w:t>a &#160; b</w:t><w:t/></w:p><w:p><w:t>&quot;c&quot;</w:t></w:p></r>";
  const cases: Array<[what: string, change: (tree: XmlNode[]) => void, result: string]> = [
    [
      'is written as it was read when nothing changed',
      () => {},
      `<?xml version="1.0"?><r xmlns:w='u'><w:p w:x = '1'><w:t>a &#160; b</w:t><w:t/></w:p><w:p><w:t>&quot;c&quot;</w:t></w:p></r>`,
    ],
    [
      'keeps every byte but the text changed',
      (tree) => setText(descendants(tree, 'w:t')[1]!, 'd & e'),
      `<?xml version="1.0"?><r xmlns:w='u'><w:p w:x = '1'><w:t>a &#160; b</w:t><w:t>d &amp; e</w:t></w:p><w:p><w:t>&quot;c&quot;</w:t></w:p></r>`,
    ],
    [
      'writes anew only the start tag of an element whose attribute changed',
      (tree) => setAttr(descendants(tree, 'w:p')[0]!, 'w:x', '2'),
      `<?xml version="1.0"?><r xmlns:w='u'><w:p w:x="2"><w:t>a &#160; b</w:t><w:t/></w:p><w:p><w:t>&quot;c&quot;</w:t></w:p></r>`,
    ],
    [
      'keeps the children around one added',
      (tree) => childrenOf(descendants(tree, 'w:p')[1]!).unshift(element('w:t', {}, [textNode('new')])),
      `<?xml version="1.0"?><r xmlns:w='u'><w:p w:x = '1'><w:t>a &#160; b</w:t><w:t/></w:p><w:p><w:t>new</w:t><w:t>&quot;c&quot;</w:t></w:p></r>`,
    ],
    [
      'writes a parent anew when children swap places',
      (tree) => childrenOf(descendants(tree, 'r')[0]!).reverse(),
      `<?xml version="1.0"?><r xmlns:w='u'><w:p><w:t>&quot;c&quot;</w:t></w:p><w:p w:x = '1'><w:t>a &#160; b</w:t><w:t/></w:p></r>`,
    ],
    [
      'notices a child replaced in its place',
      (tree) => {
        childrenOf(descendants(tree, 'w:p')[0]!)[1] = element('w:t', {}, [textNode('f')]);
      },
      `<?xml version="1.0"?><r xmlns:w='u'><w:p w:x = '1'><w:t>a &#160; b</w:t><w:t>f</w:t></w:p><w:p><w:t>&quot;c&quot;</w:t></w:p></r>`,
    ],
    [
      'notices a child removed',
      (tree) => childrenOf(descendants(tree, 'w:p')[0]!).splice(1, 1),
      `<?xml version="1.0"?><r xmlns:w='u'><w:p w:x = '1'><w:t>a &#160; b</w:t></w:p><w:p><w:t>&quot;c&quot;</w:t></w:p></r>`,
    ],
  ];
  it.each(cases)('%s', (_what, change, result) => {
    const tree = read(xml);
    change(tree);
    expect(written(tree)).toBe(result);
  });

  it('writes every line end inside the root as a line feed', () => {
    const tree = read('<?xml version="1.0"?>\r\n<a>\r\n<b x="1\r\n2">c\rd</b><e/>\r</a>');
    setAttr(descendants(tree, 'e')[0]!, 'y', '漢');
    expect(written(tree)).toBe('<?xml version="1.0"?><a>\n<b x="1\n2">c\nd</b><e y="漢"></e>\n</a>');
  });
});

describe('the walks over a tree', () => {
  const tree = () => read('<r><p><t>a</t><x><t>b<t>c</t>d</t></x><tbl><t>e</t></tbl></p><t>f</t></r>');
  it.each([
    ['every element, nested ones after their parent', 'r', undefined, ['a', 'bd', 'c', 'e', 'f'], 'abdcef'],
    ['without what is skipped', 'r', 'tbl', ['a', 'bd', 'c', 'f'], 'abdcf'],
    ['under one element only', 'p', 'x', ['a', 'e'], 'ae'],
  ] as const)('find %s', (_what, under, skip, found, text) => {
    const [top] = descendants(tree(), under);
    expect(descendants([top!], 't', skip).map(ownText)).toEqual(found);
    expect(textIn(top!, 't', skip)).toBe(text);
  });
});
