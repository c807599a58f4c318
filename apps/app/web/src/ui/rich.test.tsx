import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { plainText, Rich, richParts } from './rich';

describe('richParts', () => {
  it.each([
    ['plain', 'No marks here.', [{ mark: null, text: 'No marks here.' }]],
    [
      'bold in the middle',
      'a <b>b</b> c',
      [
        { mark: null, text: 'a ' },
        { mark: 'b', text: 'b' },
        { mark: null, text: ' c' },
      ],
    ],
    [
      'code, then italic',
      '<code>x.pdf</code><i>y</i>',
      [
        { mark: 'code', text: 'x.pdf' },
        { mark: 'i', text: 'y' },
      ],
    ],
    ['an unclosed mark stays text', 'a <b>b', [{ mark: null, text: 'a <b>b' }]],
    ['marks do not cross', '<b>a</i>', [{ mark: null, text: '<b>a</i>' }]],
    ['empty', '', []],
  ])('%s', (_what, text, parts) => {
    expect(richParts(text)).toEqual(parts);
  });

  it('takes the marks out of the text a person reads', () => {
    expect(plainText('From <b>your device</b> (<code>\\\\server</code>)')).toBe('From your device (\\\\server)');
  });
});

describe('Rich', () => {
  it('puts the values in, marked or not, and never reads a value as a mark', () => {
    const html = renderToStaticMarkup(
      <Rich text="Saved as <code>{name}</code> in {where}." values={{ name: '<b>x</b>', where: <em>here</em> }} />,
    );
    expect(html).toBe(
      'Saved as <code style="font-family:ui-monospace, monospace">&lt;b&gt;x&lt;/b&gt;</code> in <em>here</em>.',
    );
  });

  it('keeps a placeholder without a value as it is', () => {
    expect(renderToStaticMarkup(<Rich text="Tab {tab}, <b>{other}</b>" values={{}} />)).toBe(
      'Tab {tab}, <strong>{other}</strong>',
    );
  });
});
