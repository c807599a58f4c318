// The pages "Done" stamps, from the pad's ink and placements.
import { describe, expect, test } from 'vitest';
import { flatten } from './flatten';
import type { Placement } from './sign-pad-state';

const ink = (width: number, height: number, mark: string) => ({ width, height, mark });
const placed = (id: number, page: number, src: string, x = 10, y = 20): Placement => ({
  id,
  page,
  src,
  x,
  y,
  w: 180,
  h: 60,
});
const shown = { width: 800, height: 1000 };

describe('flatten', () => {
  test.each([
    ['nothing drawn or placed', new Map(), [], 3, []],
    [
      'ink alone, on a later page first',
      new Map([
        [2, ink(700, 900, 'c')],
        [0, ink(800, 1000, 'a')],
      ]),
      [],
      3,
      [
        { index: 0, width: 800, height: 1000, ink: ink(800, 1000, 'a'), images: [] },
        { index: 2, width: 700, height: 900, ink: ink(700, 900, 'c'), images: [] },
      ],
    ],
    [
      'an image on a page without ink takes the shown page’s size',
      new Map(),
      [placed(1, 1, 'sig.png', 5, 6)],
      2,
      [{ index: 1, width: 800, height: 1000, ink: null, images: [{ image: 'sig.png', x: 5, y: 6, w: 180, h: 60 }] }],
    ],
    [
      'ink and images on one page, in the order placed',
      new Map([[0, ink(640, 480, 'a')]]),
      [placed(2, 0, 'b.png'), placed(1, 0, 'a.png', 1, 2)],
      1,
      [
        {
          index: 0,
          width: 640,
          height: 480,
          ink: ink(640, 480, 'a'),
          images: [
            { image: 'b.png', x: 10, y: 20, w: 180, h: 60 },
            { image: 'a.png', x: 1, y: 2, w: 180, h: 60 },
          ],
        },
      ],
    ],
    ['a page beyond the document is left out', new Map([[5, ink(1, 1, 'x')]]), [placed(1, 4, 'a.png')], 4, []],
  ])('%s', (_case, inks, placements, pageCount, pages) => {
    expect(flatten(inks, placements, pageCount, shown)).toEqual(pages);
  });
});
