import { describe, expect, it } from 'vitest';

import {
  clampPenSize,
  pagesToFlatten,
  placeImage,
  popUndo,
  pushUndo,
  resizePlacement,
  startingStamp,
  textBoxTop,
  textFont,
  toCanvasPoint,
  type Placement,
  type UndoEntry,
} from './sign-pad-state';

describe('placing an image', () => {
  it.each([
    { image: [300, 100], size: [180, 60] },
    { image: [600, 100], size: [180, 40] },
    { image: [100, 300], size: [180, 540] },
    { image: [0, 0], size: [180, 40] },
  ])('a $image.0 × $image.1 image is placed $size.0 × $size.1, centred on the pointer', ({ image, size }) => {
    const p = placeImage({ id: 7, page: 2, src: 'data:image/png;base64,x', x: 400, y: 300 }, image[0]!, image[1]!);
    expect([p.w, p.h]).toEqual(size);
    expect([p.x + p.w / 2, p.y + p.h / 2]).toEqual([400, 300]);
    expect([p.id, p.page]).toEqual([7, 2]);
  });
});

describe('resizing from the corner', () => {
  const start: Placement = { id: 1, page: 0, src: 's', x: 10, y: 20, w: 180, h: 60 };
  it.each([
    { dx: 90, size: [270, 90] },
    { dx: -90, size: [90, 30] },
    { dx: -1000, size: [24, 16] },
    { dx: -150, size: [30, 16] },
  ])('dragging the handle by $dx gives $size', ({ dx, size }) => {
    const r = resizePlacement(start, dx);
    expect([r.w, r.h]).toEqual(size);
    expect([r.x, r.y]).toEqual([10, 20]);
  });
});

describe('undo history', () => {
  const step = (n: number): UndoEntry<string> => ({ page: n % 2, ink: `ink-${n}`, placements: [] });

  it('keeps the latest 40 steps: after 41 changes, 40 undos reach the state after the first change', () => {
    let history: UndoEntry<string>[] = [];
    // Step n holds the state before change n+1, so step 0 is the state before any change.
    for (let n = 0; n <= 40; n++) history = pushUndo(history, step(n));
    expect(history).toHaveLength(40);
    let last: UndoEntry<string> | undefined;
    for (let i = 0; i < 40; i++) {
      const popped = popUndo(history);
      expect(popped).not.toBeNull();
      last = popped!.entry;
      history = popped!.rest;
    }
    expect(last?.ink).toBe('ink-1');
    expect(popUndo(history)).toBeNull();
  });

  it('each step remembers the page it was taken on', () => {
    const history = pushUndo(pushUndo([], step(0)), step(1));
    expect(popUndo(history)?.entry.page).toBe(1);
  });
});

describe('pen and text sizes', () => {
  it.each([
    [24, '108px system-ui, sans-serif'],
    [4, '18px system-ui, sans-serif'],
    [1, '11px system-ui, sans-serif'],
  ])('pen size %i types text as %s', (size, font) => {
    expect(textFont(size)).toBe(font);
  });

  it.each([
    [0, 1],
    [25, 24],
    [7.6, 8],
    [Number.NaN, 1],
  ])('a size of %s is held at %i', (given, held) => {
    expect(clampPenSize(given)).toBe(held);
  });
});

describe('pointer to canvas pixels', () => {
  it.each([
    { client: [150, 80], rect: [100, 50, 400, 300], canvas: [800, 600], at: [100, 60] },
    { client: [100, 50], rect: [100, 50, 400, 300], canvas: [400, 300], at: [0, 0] },
    { client: [30, 40], rect: [0, 0, 0, 0], canvas: [10, 10], at: [30, 40] },
  ])('$client on a canvas shown at $rect with pixels $canvas is $at', ({ client, rect, canvas, at }) => {
    const [left, top, width, height] = rect as [number, number, number, number];
    const point = toCanvasPoint(
      client[0]!,
      client[1]!,
      { left, top, width, height },
      { width: canvas[0]!, height: canvas[1]! },
    );
    expect([point.x, point.y]).toEqual(at);
  });
});

describe('pages flattened at export', () => {
  const placed = (page: number): Placement => ({ id: page, page, src: 's', x: 0, y: 0, w: 1, h: 1 });
  it.each([
    { ink: [0], placed: [], count: 1, pages: [0] },
    { ink: [2, 0], placed: [1, 2], count: 3, pages: [0, 1, 2] },
    { ink: [], placed: [4], count: 3, pages: [] },
  ])('ink on $ink and images on $placed of $count pages give $pages', ({ ink, placed: on, count, pages }) => {
    expect(pagesToFlatten(ink, on.map(placed), count)).toEqual(pages);
  });
});

describe('what the pad opens with', () => {
  const photo = { key: 'profile_photo', src: 'data:image/png;base64,P' };
  const signature = { key: 'signature', src: 'data:image/png;base64,S' };
  it.each([
    ['pen', [photo, signature], null],
    ['text', [photo, signature], null],
    ['signature', [photo, signature], signature],
    ['image', [signature, photo], photo],
    ['signature', [photo], photo],
    ['image', [], null],
  ] as const)('%s with %j in the vault puts %j in hand', (start, stamps, expected) => {
    expect(startingStamp(stamps, start)).toEqual(expected);
  });
});

it('the text box sits so that its baseline is at the click', () => {
  // size 4 types in 18-pixel text
  expect(textBoxTop(100, 4)).toBe(82);
});
