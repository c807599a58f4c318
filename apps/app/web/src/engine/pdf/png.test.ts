import { describe, expect, test } from 'vitest';

import { magickPixels } from '../testing/fixtures';
import { base64, encodePng, shrink } from './png';

describe('base64', () => {
  const bytes = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 151 + 7) & 255);
  // every padding case, and more than one slice of the encoder
  test.each([0, 1, 2, 3, 4, 5, 6, 3 * 0x4000 + 1, 200_000])('%i bytes read back as Node writes them', (n) => {
    const data = bytes(n);
    expect(base64(data)).toBe(Buffer.from(data).toString('base64'));
  });
});

describe('encodePng', () => {
  test.each([
    ['grey', 1, [90, 90, 90, 255]],
    ['grey and opacity', 2, [90, 90, 90, 40]],
    ['RGB', 3, [90, 20, 200, 255]],
    ['RGB and opacity', 4, [90, 20, 200, 40]],
  ])('%s: ImageMagick reads the pixels back', (_, channels, rgba) => {
    const pixel =
      channels === 1 ? [90] : channels === 2 ? [90, 40] : channels === 3 ? [90, 20, 200] : [90, 20, 200, 40];
    const samples = Uint8Array.from({ length: 3 * 2 * channels }, (_, i) => pixel[i % channels] ?? 0);
    const read = magickPixels(encodePng(3, 2, channels, samples));
    expect([read.width, read.height]).toEqual([3, 2]);
    expect(read.at(2, 1)).toEqual(rgba);
  });

  test('a picture without pixels, or with too few samples, is refused in words', () => {
    expect(() => encodePng(0, 4, 3, new Uint8Array(0))).toThrow(
      'the picture has no size or too few samples for its size',
    );
    expect(() => encodePng(4, 4, 3, new Uint8Array(10))).toThrow('too few samples');
  });
});

describe('shrink', () => {
  test('a picture that fits is kept as it is', () => {
    const samples = Uint8Array.of(1, 2, 3, 4, 5, 6);
    expect(shrink({ width: 2, height: 1, channels: 3, samples }, 2, 1)).toEqual({
      width: 2,
      height: 1,
      channels: 3,
      samples,
    });
  });

  test('each new pixel is the mean of its block, colours weighed by opacity', () => {
    // 4 x 2 grey pixels into 2 x 1: the left block two whites and two blacks, the right block one opaque grey
    // 100 and three clear pixels whose colour is 0
    const samples = Uint8Array.of(255, 0, 100, 0, 0, 255, 0, 0);
    const alpha = Uint8Array.of(255, 255, 255, 0, 255, 255, 0, 0);
    expect(shrink({ width: 4, height: 2, channels: 1, samples, alpha }, 2, 1)).toEqual({
      width: 2,
      height: 1,
      channels: 2,
      samples: Uint8Array.of(128, 255, 100, 64),
    });
  });
});
