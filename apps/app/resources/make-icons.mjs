#!/usr/bin/env node
// Draws the program icon (a white V over a rounded indigo-to-teal square) as PNG files in icons/.
// The PNGs are committed; run this again only to change the drawing: node make-icons.mjs
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { crc32, deflateSync } from 'node:zlib';

const SIZES = [
  ['32x32.png', 32],
  ['128x128.png', 128],
  ['128x128@2x.png', 256],
];
const SAMPLES = 4; // per axis, for smooth edges

// Signed distances in unit coordinates (the icon spans 0..1): negative inside.
function roundedSquare(x, y, inset, radius) {
  const half = 0.5 - inset - radius;
  const qx = Math.abs(x - 0.5) - half;
  const qy = Math.abs(y - 0.5) - half;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - radius;
}
function segment(x, y, ax, ay, bx, by, width) {
  const px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const t = Math.max(0, Math.min(1, (px * dx + py * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - t * dx, py - t * dy) - width / 2;
}
function letterV(x, y) {
  return Math.min(segment(x, y, 0.3, 0.3, 0.5, 0.72, 0.13), segment(x, y, 0.5, 0.72, 0.7, 0.3, 0.13));
}

function pixel(px, py, size) {
  let cover = 0, mark = 0;
  for (let sy = 0; sy < SAMPLES; sy++) {
    for (let sx = 0; sx < SAMPLES; sx++) {
      const x = (px + (sx + 0.5) / SAMPLES) / size;
      const y = (py + (sy + 0.5) / SAMPLES) / size;
      if (roundedSquare(x, y, 0.04, 0.2) <= 0) {
        cover++;
        if (letterV(x, y) <= 0) mark++;
      }
    }
  }
  const n = SAMPLES * SAMPLES;
  const t = (py + 0.5) / size; // top indigo, bottom teal
  const bg = [Math.round(58 + (20 - 58) * t), Math.round(46 + (150 - 46) * t), Math.round(140 + (150 - 140) * t)];
  const m = cover === 0 ? 0 : mark / cover;
  const rgb = bg.map((c) => Math.round(c + (255 - c) * m));
  return [...rgb, Math.round((255 * cover) / n)];
}

function png(size) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    const row = y * (size * 4 + 1);
    raw[row] = 0; // filter: none
    for (let x = 0; x < size; x++) raw.set(pixel(x, y, size), row + 1 + x * 4);
  }
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'latin1');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const dir = join(dirname(fileURLToPath(import.meta.url)), 'icons');
for (const [name, size] of SIZES) writeFileSync(join(dir, name), png(size));
