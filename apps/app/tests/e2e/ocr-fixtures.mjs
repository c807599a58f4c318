// Documents for the recognition journeys, made by independent writers at test time: text images rendered by
// ImageMagick with a real font, PDF417 barcodes by zint, language data gzip-compressed from Debian's packages.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const FONT = '/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf';
const TESSDATA = ['/usr/share/tesseract-ocr/5/tessdata', '/usr/share/tesseract-ocr/4.00/tessdata'];

// Dark text on white, one line per entry, as a scanner or a phone would show it.
export function textImage(file, lines, { pointsize = 30 } = {}) {
  execFileSync('convert', [
    '-background', 'white', '-fill', 'black', '-font', FONT, '-pointsize', String(pointsize),
    '-bordercolor', 'white', '-border', '40', `label:${lines.join('\n')}`, file,
  ]);
  return file;
}

// A PDF417 barcode of `text`; "\n", "\r" and "\x1e"-style escapes are zint's own (--esc).
export function pdf417(file, text) {
  execFileSync('zint', ['-b', 'PDF417', '--esc', '--scale=2', '-o', file, '-d', text]);
  return file;
}

// Debian's recognition data for `code`, gzip-compressed as the recogniser expects it.
export function gzippedTraineddata(code) {
  const dir = TESSDATA.find((d) => fs.existsSync(path.join(d, `${code}.traineddata`)));
  if (!dir) throw new Error(`tesseract-ocr-${code} is not installed (scripts/setup installs it)`);
  return zlib.gzipSync(fs.readFileSync(path.join(dir, `${code}.traineddata`)));
}

export const base64Of = (file) => fs.readFileSync(file).toString('base64');

// A scanner's picture of a PDF page: poppler draws it at 150 dpi, ImageMagick blurs it a little, adds grain and
// saves it as a JPEG (the same grain every time).
export function pictureOf(pdf, file) {
  const png = `${file}.page.png`;
  execFileSync('pdftoppm', ['-r', '150', '-png', '-singlefile', '-f', '1', '-l', '1', pdf, png.replace(/\.png$/, '')]);
  execFileSync('convert', [png, '-seed', '7', '-blur', '0x0.6', '-attenuate', '0.4', '+noise', 'Gaussian', '-quality', '88', file]);
  fs.rmSync(png);
  return file;
}
