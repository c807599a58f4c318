// Saving to the Desktop, and the download offered when the backend cannot write there.
import { describe, expect, test } from 'vitest';
import type { Call } from './commands';
import { saveToDesktopOrDownload } from './files';

const backend = (answer: () => unknown) => {
  const sent: unknown[] = [];
  const call = (async (_name: string, args: unknown) => {
    sent.push(args);
    return answer();
  }) as Call;
  return { call, sent };
};

describe('saveToDesktopOrDownload', () => {
  test('a Desktop save says where it went and downloads nothing', async () => {
    const { call, sent } = backend(() => '/home/u/Desktop/w9 (1).pdf');
    const downloads: string[] = [];
    const outcome = await saveToDesktopOrDownload(call, new Uint8Array([1, 2]), 'w9', (_b, name) =>
      downloads.push(name),
    );
    expect(outcome).toEqual({ saved: { path: '/home/u/Desktop/w9 (1).pdf' }, fallback: null });
    expect(sent).toEqual([{ bytes: [1, 2], filename: 'w9' }]);
    expect(downloads).toEqual([]);
  });

  test.each([
    [
      'the backend’s own refusal',
      'cannot create /home/u/Desktop: Permission denied',
      'w9',
      'w9.pdf',
      'Couldn’t save to your Desktop (cannot create /home/u/Desktop: Permission denied) — saved to your Downloads folder instead.',
    ],
    [
      'a library’s text',
      new TypeError('undefined is not an object'),
      'form.PDF',
      'form.PDF',
      'Couldn’t save to your Desktop (Something went wrong inside the program, so that step did not finish. Please try again.) — saved to your Downloads folder instead.',
    ],
  ])('a failed Desktop save (%s) downloads the PDF and says so', async (_case, failure, name, downloaded, fallback) => {
    const { call } = backend(() => {
      throw failure;
    });
    const downloads: [string, string][] = [];
    const outcome = await saveToDesktopOrDownload(call, new Uint8Array([1]), name, (_b, as, type) =>
      downloads.push([as, type]),
    );
    expect(outcome).toEqual({ saved: { downloaded }, fallback });
    expect(downloads).toEqual([[downloaded, 'application/pdf']]);
  });
});
