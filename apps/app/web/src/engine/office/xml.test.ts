import { describe, expect, it } from 'vitest';
import { buildPart, parsePart } from './xml';

const roundTrip = (xml: string) => new TextDecoder().decode(buildPart(parsePart(new TextEncoder().encode(xml), 'part.xml')));

describe('a part parsed and rebuilt', () => {
  const cases: Array<[what: string, xml: string, rebuilt: string]> = [
    ['keeps numeric-looking text and attributes as written', '<c r="A1" v="007" b="true" x="1e5"><v>007</v><t>0x1F</t><n> 1.50 </n></c>', '<c r="A1" v="007" b="true" x="1e5"><v>007</v><t>0x1F</t><n> 1.50 </n></c>'],
    ['keeps white space in text', '<w:t xml:space="preserve">  two  spaces </w:t>', '<w:t xml:space="preserve">  two  spaces </w:t>'],
    ['escapes what it must and nothing more', '<t a="&amp;&quot;">&lt;b&gt; &amp;amp; fish &amp; chips</t>', '<t a="&amp;&quot;">&lt;b&gt; &amp;amp; fish &amp; chips</t>'],
    // A character reference becomes its character, not the text "&#160;".
    ['decodes character references', '<t a="&#x41;">&#160;&#x2014;&#128512;</t>', '<t a="A">\u00a0—😀</t>'],
    ['keeps the declaration and empty elements', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<a><b/><c></c></a>', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a><b></b><c></c></a>'],
    ['reads a byte-order mark as nothing', '\ufeff<a>x</a>', '<a>x</a>'],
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
    expect(roundTrip('<a>&lt;!DOCTYPE html&gt; <![CDATA[<!DOCTYPE x>]]></a>')).toBe('<a>&lt;!DOCTYPE html&gt; &lt;!DOCTYPE x&gt;</a>');
  });
});
