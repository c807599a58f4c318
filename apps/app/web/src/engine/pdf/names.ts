// A name's #xx escapes may be written with small hex letters ("tr#e8s"), as reportlab and qpdf write them.
// pdf-lib reads only capitals: it keeps "#e8" as the three characters '#', 'e', '8' and saves them as "#23e8",
// another name, so a form came back with a radio group's value and its buttons' states renamed although nothing
// was written there. The name's own text is read again with its escapes in capitals.
import { PDFName, PDFObjectParser } from 'pdf-lib';

/** The name's text with each escape's two hex digits in capitals; a '#' not followed by two of them stays. */
export function escapesInCapitals(text: string): string {
  return text.replace(/#([0-9a-fA-F]{2})/g, (_, hex: string) => `#${hex.toUpperCase()}`);
}

// What the parser's name reading uses of it.
interface NameParser {
  readonly bytes: { offset(): number; slice(start: number, end: number): Uint8Array };
  parseName(): PDFName;
}

let mended = false;

/** Makes pdf-lib read every name's escapes whatever their letters' case; done once, before any document is read. */
export function readEscapedNamesWhole(): void {
  if (mended) return;
  mended = true;
  const parser = PDFObjectParser.prototype as unknown as NameParser;
  const parseName = parser.parseName;
  parser.parseName = function (this: NameParser): PDFName {
    const start = this.bytes.offset();
    const name = parseName.call(this);
    // An escape pdf-lib did not read left a '#' of its own in the name.
    if (!name.asString().includes('#23')) return name;
    let text = '';
    for (const byte of this.bytes.slice(start + 1, this.bytes.offset())) text += String.fromCharCode(byte);
    return PDFName.of(escapesInCapitals(text));
  };
}
