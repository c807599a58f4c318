// Raw 8-bit samples written as a PNG data URL, so a picture read out of a PDF can be shown by the page.
import { zlibSync } from 'fflate';

/** Samples per pixel and the PNG colour type they make: grey, grey + alpha, RGB, RGB + alpha. */
const COLOUR_TYPE: Readonly<Record<number, number>> = { 1: 0, 2: 4, 3: 2, 4: 6 };

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = (CRC_TABLE[(c ^ b) & 0xff] ?? 0) ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

/** A PNG of `width` × `height` pixels of `channels` 8-bit samples each, row after row from the top. */
export function encodePng(width: number, height: number, channels: number, samples: Uint8Array): Uint8Array {
  const colourType = COLOUR_TYPE[channels];
  const row = width * channels;
  if (colourType === undefined || !(width > 0) || !(height > 0) || samples.length < row * height) {
    throw new Error('the picture has no size or too few samples for its size');
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8;
  header[9] = colourType;
  // Each row starts with filter type 0: the samples as they are.
  const filtered = new Uint8Array((row + 1) * height);
  for (let y = 0; y < height; y++) filtered.set(samples.subarray(y * row, (y + 1) * row), y * (row + 1) + 1);
  const parts = [
    Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a),
    chunk('IHDR', header),
    chunk('IDAT', zlibSync(filtered)),
    chunk('IEND', new Uint8Array(0)),
  ];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

/** Bytes as base64 text. */
export function base64(bytes: Uint8Array): string {
  const parts: string[] = [];
  // Slices of whole 3-byte groups, each turned into text at once.
  const slice = 3 * 0x4000;
  for (let start = 0; start < bytes.length; start += slice) {
    const end = Math.min(bytes.length, start + slice);
    const codes = new Array<number>(Math.ceil((end - start) / 3) * 4);
    let o = 0;
    for (let i = start; i < end; i += 3) {
      const a = bytes[i] ?? 0;
      const b = i + 1 < end ? (bytes[i + 1] ?? 0) : 0;
      const c = i + 2 < end ? (bytes[i + 2] ?? 0) : 0;
      codes[o++] = BASE64.charCodeAt(a >> 2);
      codes[o++] = BASE64.charCodeAt(((a & 3) << 4) | (b >> 4));
      codes[o++] = i + 1 < end ? BASE64.charCodeAt(((b & 15) << 2) | (c >> 6)) : 61;
      codes[o++] = i + 2 < end ? BASE64.charCodeAt(c & 63) : 61;
    }
    parts.push(String.fromCharCode(...codes));
  }
  return parts.join('');
}

/** A picture's 8-bit colour samples, pixel after pixel, and its opacity (one sample a pixel) when it has one. */
export interface Picture {
  width: number;
  height: number;
  channels: number;
  samples: Uint8Array;
  alpha?: Uint8Array;
}

// Samples taken across each side of the block one new pixel stands for: enough for its mean colour.
const SAMPLES_PER_SIDE = 4;

/**
 * The picture as one array of samples (the opacity last in each pixel), made smaller by a whole factor so that
 * neither side is above its limit. Each new pixel is the mean of an even grid of the pixels it stands for,
 * the colours weighed by their opacity so that clear pixels do not darken the edges.
 */
export function shrink(
  picture: Picture,
  maxWidth: number,
  maxHeight: number,
): { width: number; height: number; channels: number; samples: Uint8Array } {
  const { width, height, channels, samples, alpha } = picture;
  const factor = Math.max(1, Math.ceil(width / Math.max(1, maxWidth)), Math.ceil(height / Math.max(1, maxHeight)));
  const w = Math.max(1, Math.floor(width / factor));
  const h = Math.max(1, Math.floor(height / factor));
  const step = Math.max(1, Math.floor(factor / SAMPLES_PER_SIDE));
  const outChannels = alpha === undefined ? channels : channels + 1;
  const out = new Uint8Array(w * h * outChannels);
  const sums = new Float64Array(channels);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      sums.fill(0);
      let weights = 0;
      let count = 0;
      for (let dy = 0; dy < factor; dy += step) {
        const row = (y * factor + dy) * width + x * factor;
        for (let dx = 0; dx < factor; dx += step) {
          const p = row + dx;
          const weight = alpha === undefined ? 1 : (alpha[p] ?? 0);
          for (let c = 0; c < channels; c++) sums[c] = (sums[c] ?? 0) + weight * (samples[p * channels + c] ?? 0);
          weights += weight;
          count++;
        }
      }
      const o = (y * w + x) * outChannels;
      for (let c = 0; c < channels; c++) out[o + c] = weights > 0 ? Math.round((sums[c] ?? 0) / weights) : 0;
      if (alpha !== undefined) out[o + channels] = Math.round(weights / count);
    }
  }
  return { width: w, height: h, channels: outChannels, samples: out };
}
