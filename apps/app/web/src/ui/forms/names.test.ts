import { describe, expect, test } from 'vitest';
import { downloadKind, isImageFile, nameFromAddress, officeNameKind, signedName } from './names';

describe('nameFromAddress', () => {
  test.each([
    ['https://example.gov/forms/w4.pdf', 'w4.pdf'],
    ['https://example.gov/forms/', 'forms'],
    ['https://example.gov', 'example.gov'],
    ['https://example.gov/', 'example.gov'],
    ['https://example.gov//a//b.pdf?x=1#y', 'b.pdf'],
    ['not a url', 'not a url'],
  ])('%s gives %s', (address, name) => expect(nameFromAddress(address)).toBe(name));
});

describe('downloadKind', () => {
  test.each([
    [[0x25, 0x50, 0x44, 0x46, 0x2d], 'pdf'],
    [[0x20, 0x25, 0x50, 0x44, 0x46], null],
    [[0x89, 0x50, 0x00], 'png'],
    [[0xff, 0xd8, 0xff], 'jpeg'],
    [[0x50, 0x4b, 0x03, 0x04], null],
    [[], null],
  ])('%j is %s', (bytes, kind) => expect(downloadKind(Uint8Array.from(bytes))).toBe(kind));
});

test.each([
  ['a.DOC', 'legacy'],
  ['a.xls', 'legacy'],
  ['A.Docx', 'docx'],
  ['b.XLSX', 'xlsx'],
  ['c.pdf', null],
  ['docx', null],
])('office kind of %s is %s', (name, kind) => expect(officeNameKind(name)).toBe(kind));

test.each([
  ['image/png', 'x', true],
  ['', 'scan.JPEG', true],
  ['', 'scan.jpg', true],
  ['application/pdf', 'form.pdf', false],
  ['', 'png', false],
])('type %s name %s is an image: %s', (type, name, image) => expect(isImageFile(type, name)).toBe(image));

test.each([
  ['w4.pdf', 'w4-signed.pdf'],
  ['', 'form-signed'],
  ['forms', 'forms-signed'],
  ['scan.v2.png', 'scan.v2-signed.png'],
  ['.pdf', '.pdf-signed'],
  ['dir.d/name', 'dir.d/name-signed'],
])('the signed copy of %j is %s', (name, signed) => expect(signedName(name)).toBe(signed));
