import { describe, expect, test } from 'vitest';

import type { Call } from './commands';
import { NEEDS_PASSWORD_TEXT, backendPdfLock } from './pdf-lock';

describe('the backend lock', () => {
  const lockAnswering = (answer: (name: string, args: Record<string, string>) => unknown) => {
    const calls: Array<[string, Record<string, string>]> = [];
    const run = (async (name: string, args: Record<string, string>) => {
      calls.push([name, args]);
      return answer(name, args);
    }) as unknown as Call;
    return { lock: backendPdfLock(run), calls };
  };

  test('sends the bytes as base64 text and takes the answer as bytes, raw or as numbers', async () => {
    const { lock, calls } = lockAnswering((name) => (name === 'unlock_pdf' ? new Uint8Array([7, 8]).buffer : [9]));
    expect(await lock.unlock(new Uint8Array([1, 2]))).toEqual({ bytes: new Uint8Array([7, 8]) });
    expect(await lock.relock(new Uint8Array([3]), new Uint8Array([4, 5]))).toEqual(new Uint8Array([9]));
    expect(calls).toEqual([
      ['unlock_pdf', { pdf: 'AQI=' }],
      ['relock_pdf', { pdf: 'Aw==', original: 'BAU=' }],
    ]);
  });

  test("the backend's password answer is word that a password is needed; any other failure passes on", async () => {
    const needs = lockAnswering(() => Promise.reject(NEEDS_PASSWORD_TEXT));
    expect(await needs.lock.unlock(new Uint8Array([1]))).toEqual({ needsPassword: true });
    const damaged = lockAnswering(() => Promise.reject('qpdf: file is damaged'));
    await expect(damaged.lock.unlock(new Uint8Array([1]))).rejects.toBe('qpdf: file is damaged');
  });
});
