import { expect, test, vi } from 'vitest';
import { OfficeError } from '../engine/office/errors';
import { PLAIN, plainError } from './plain-error';

vi.spyOn(console, 'warn').mockImplementation(() => {});

test.each([
  [
    'a backend refusal as it came',
    'Enter your extension id (from chrome://extensions).',
    'general',
    'Enter your extension id (from chrome://extensions).',
  ],
  [
    'an engine error with its code',
    new OfficeError('not-word', 'This file is not a Word document.'),
    'general',
    'This file is not a Word document.',
  ],
  [
    'a plain engine sentence',
    new Error('This PDF is protected with a password, so it can’t be filled here.'),
    'general',
    'This PDF is protected with a password, so it can’t be filled here.',
  ],
  ['the web view’s failed fetch', new TypeError('Load failed'), 'general', PLAIN.noAnswer],
  ['the same, as text with its class name', 'TypeError: Load failed', 'general', PLAIN.noAnswer],
  ['a script-engine fault', new TypeError("undefined is not an object (evaluating 'a.b')"), 'general', PLAIN.general],
  [
    'a library option name',
    new Error('`local_files_only=true` or `env.allowRemoteModels=false` and file was not found'),
    'general',
    PLAIN.general,
  ],
  ['a stack line', 'boom at loadPdf (app://localhost/assets/index.js:1:200)', 'general', PLAIN.general],
  ['nothing at all', '', 'general', PLAIN.general],
  ['a failed web search', 'the download request failed', 'search', PLAIN.search],
  ['a failed form download', 'the download request failed', 'download', PLAIN.download],
  [
    'a refused address stays as the guard says it',
    'host is not allowed (private/loopback/link-local)',
    'download',
    'host is not allowed (private/loopback/link-local)',
  ],
] as const)('%s', (_what, err, context, shown) => {
  expect(plainError(err, context)).toBe(shown);
});

test('a replaced text goes to the console', () => {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  plainError(new TypeError('Load failed'));
  expect(warn).toHaveBeenCalledWith(expect.any(String), expect.objectContaining({ message: 'Load failed' }));
});
