// The smallest TrueType program the reader takes without complaint: one glyph without outlines, a character map
// that maps nothing. It stands in for an embedded program whose outlines the page text does not depend on.

const UNITS_PER_EM = 1000;

function table(size: number, fill: (view: DataView) => void): Uint8Array {
  const bytes = new Uint8Array(size);
  fill(new DataView(bytes.buffer));
  return bytes;
}

const TABLES: ReadonlyArray<readonly [string, Uint8Array]> = [
  [
    'cmap',
    table(36, (v) => {
      v.setUint16(2, 1); // one encoding record
      v.setUint16(4, 3); // Windows
      v.setUint16(6, 1); // Unicode BMP
      v.setUint32(8, 12);
      // format 4 with only the closing segment
      v.setUint16(12, 4);
      v.setUint16(14, 24);
      v.setUint16(18, 2); // segCountX2
      v.setUint16(20, 2); // searchRange
      v.setUint16(26, 0xffff); // endCode
      v.setUint16(30, 0xffff); // startCode
      v.setUint16(32, 1); // idDelta
    }),
  ],
  // one empty glyph needs no bytes, but the reader skips a table of none
  ['glyf', new Uint8Array(4)],
  [
    'head',
    table(54, (v) => {
      v.setUint32(0, 0x00010000);
      v.setUint32(4, 0x00010000);
      v.setUint32(12, 0x5f0f3cf5);
      v.setUint16(18, UNITS_PER_EM);
      v.setInt16(42, 800); // yMax
      v.setInt16(38, -200); // yMin
      v.setUint16(50, 0); // short glyph offsets
    }),
  ],
  [
    'hhea',
    table(36, (v) => {
      v.setUint32(0, 0x00010000);
      v.setInt16(4, 800);
      v.setInt16(6, -200);
      v.setUint16(10, UNITS_PER_EM);
      v.setInt16(18, 1); // caret slope rise
      v.setUint16(34, 1); // one horizontal metric
    }),
  ],
  ['hmtx', table(4, (v) => v.setUint16(0, UNITS_PER_EM / 2))],
  ['loca', new Uint8Array(4)],
  [
    'maxp',
    table(32, (v) => {
      v.setUint32(0, 0x00010000);
      v.setUint16(4, 1); // one glyph
      v.setUint16(14, 2); // zones
    }),
  ],
];

function build(): Uint8Array {
  const directory = 12 + 16 * TABLES.length;
  const padded = (n: number) => (n + 3) & ~3;
  const size = TABLES.reduce((sum, [, data]) => sum + padded(data.length), directory);
  const out = new Uint8Array(size);
  const v = new DataView(out.buffer);
  v.setUint32(0, 0x00010000);
  v.setUint16(4, TABLES.length);
  v.setUint16(6, 16 * 4); // searchRange for up to 7 tables
  v.setUint16(8, 2);
  v.setUint16(10, 16 * TABLES.length - 64);
  let at = directory;
  TABLES.forEach(([tag, data], i) => {
    const entry = 12 + 16 * i;
    for (let c = 0; c < 4; c++) v.setUint8(entry + c, tag.charCodeAt(c));
    v.setUint32(entry + 8, at);
    v.setUint32(entry + 12, data.length);
    out.set(data, at);
    at += padded(data.length);
  });
  return out;
}

/** The stand-in program's bytes. */
export const STAND_IN_TRUETYPE: Uint8Array = build();
