// The script fonts the engine asks `script_font` for, taken from Debian's Noto packages (fonts-noto-core,
// fonts-noto-cjk). The CJK faces ship as one collection; each is cut out as a standalone OpenType file.
import fs from 'node:fs';

const CORE = '/usr/share/fonts/truetype/noto/';
const CJK = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc';
// Face order inside Debian's collection.
const CJK_FACE = { 'NotoSansJP-Regular.otf': 'NotoSansCJKjp-Regular', 'NotoSansKR-Regular.otf': 'NotoSansCJKkr-Regular', 'NotoSansSC-Regular.otf': 'NotoSansCJKsc-Regular' };

/** The font file's bytes for a name the engine asks for, or undefined when Debian has none. */
export function notoFont(name) {
  if (Object.hasOwn(CJK_FACE, name)) return faceOfCollection(fs.readFileSync(CJK), CJK_FACE[name]);
  const file = CORE + name;
  return fs.existsSync(file) ? fs.readFileSync(file) : undefined;
}

// A TrueType/OpenType collection holds several table directories that share tables; one face becomes a
// file of its own by copying its directory and the tables it names, with the offsets rewritten.
function faceOfCollection(ttc, postscriptName) {
  if (ttc.toString('latin1', 0, 4) !== 'ttcf') throw new Error('not a font collection');
  const count = ttc.readUInt32BE(8);
  for (let i = 0; i < count; i++) {
    const face = standalone(ttc, ttc.readUInt32BE(12 + 4 * i));
    if (postscriptNameOf(face) === postscriptName) return face;
  }
  throw new Error(`${postscriptName} is not in the collection`);
}

function standalone(ttc, at) {
  const tables = ttc.readUInt16BE(at + 4);
  const header = 12 + 16 * tables;
  const records = [];
  let size = header;
  for (let t = 0; t < tables; t++) {
    const r = at + 12 + 16 * t;
    const length = ttc.readUInt32BE(r + 12);
    records.push({ r, offset: ttc.readUInt32BE(r + 8), length, to: size });
    size += (length + 3) & ~3;
  }
  const out = Buffer.alloc(size);
  ttc.copy(out, 0, at, at + 12);
  records.forEach(({ r, offset, length, to }, t) => {
    ttc.copy(out, 12 + 16 * t, r, r + 8);
    out.writeUInt32BE(to, 12 + 16 * t + 8);
    out.writeUInt32BE(length, 12 + 16 * t + 12);
    ttc.copy(out, to, offset, offset + length);
  });
  return out;
}

function postscriptNameOf(font) {
  const tables = font.readUInt16BE(4);
  for (let t = 0; t < tables; t++) {
    const r = 12 + 16 * t;
    if (font.toString('latin1', r, r + 4) !== 'name') continue;
    const base = font.readUInt32BE(r + 8);
    const n = font.readUInt16BE(base + 2);
    const strings = base + font.readUInt16BE(base + 4);
    for (let i = 0; i < n; i++) {
      const e = base + 6 + 12 * i;
      if (font.readUInt16BE(e + 6) !== 6) continue;
      const platform = font.readUInt16BE(e);
      const text = font.subarray(strings + font.readUInt16BE(e + 10), strings + font.readUInt16BE(e + 10) + font.readUInt16BE(e + 8));
      return platform === 1 ? text.toString('latin1') : Buffer.from(text).swap16().toString('utf16le');
    }
  }
  return '';
}
