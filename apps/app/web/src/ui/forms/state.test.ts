import { describe, expect, test } from 'vitest';
import type { FormFieldInfo } from '../../engine/pdf';
import { type FormsAction, type FormsState, formsReducer, initialForms } from './state';

const field: FormFieldInfo = { name: 'a', label: 'A', kind: 'text', value: 'x' };

test('loading a new document into the review drops the old edits and translations but keeps the document', () => {
  let s = formsReducer(initialForms, { type: 'document', doc: new Uint8Array([1]), name: 'w4.pdf' });
  s = formsReducer(s, { type: 'edit', name: 'a', value: 'y' });
  s = formsReducer(s, { type: 'translation', side: 'label', name: 'a', text: 'Á' });
  s = formsReducer(s, { type: 'set', patch: { translationStatus: 'done' } });
  s = formsReducer(s, { type: 'review', fields: [field], name: 'w4.pdf' });
  expect(s.edits.size).toBe(0);
  expect(s.translatedLabels).toEqual({});
  expect(s.translationStatus).toBe('');
  expect(s.formName).toBe('w4.pdf');
  expect(s.reviewFields).toEqual([field]);
  expect(s.doc).toEqual(new Uint8Array([1]));
});

test('an edited field keeps the place of its first edit and the reducer never changes the state it was given', () => {
  const s1 = formsReducer(initialForms, { type: 'edit', name: 'b', value: '1' });
  const s2 = formsReducer(s1, { type: 'edit', name: 'a', value: '2' });
  const s3 = formsReducer(s2, { type: 'edit', name: 'b', value: '3' });
  expect([...s3.edits]).toEqual([
    ['b', '3'],
    ['a', '2'],
  ]);
  expect([...s1.edits]).toEqual([['b', '1']]);
});

test('learn skips: unticking adds, ticking removes, "Not now" adds all, a save clears them', () => {
  let s = formsReducer(initialForms, { type: 'learnSkip', key: 'k1', skip: true });
  s = formsReducer(s, { type: 'learnSkip', key: 'k2', skip: true });
  s = formsReducer(s, { type: 'learnSkip', key: 'k1', skip: false });
  expect([...s.learnSkips]).toEqual(['k2']);
  s = formsReducer(s, { type: 'learnSkipAll', keys: ['k1', 'k3'] });
  expect([...s.learnSkips].sort()).toEqual(['k1', 'k2', 'k3']);
  s = formsReducer(s, { type: 'learnSaved', status: 'saved' });
  expect(s.learnSkips.size).toBe(0);
  expect(s.learnStatus).toBe('saved');
});

test('a document whose fields cannot be listed empties the review and keeps the edits and the name', () => {
  let s = formsReducer(initialForms, { type: 'review', fields: [field], name: 'w4.pdf' });
  s = formsReducer(s, { type: 'edit', name: 'a', value: 'y' });
  s = formsReducer(s, { type: 'reviewUnreadable' });
  expect(s.reviewFields).toEqual([]);
  expect(s.formName).toBe('w4.pdf');
  expect([...s.edits]).toEqual([['a', 'y']]);
});

test('a brought document folds the chooser away; a download that brought nothing leaves it open', () => {
  const open = formsReducer(initialForms, { type: 'set', patch: { chooserOpen: true } });
  expect(formsReducer(open, { type: 'document', doc: new Uint8Array([1]), name: 'w4.pdf' }).chooserOpen).toBe(false);
  expect(
    formsReducer(open, { type: 'set', patch: { status: 'Downloaded, but it isn’t a PDF or image.' } }).chooserOpen,
  ).toBe(true);
});

test('a sign pad asked for while there was no document never opens later over the next one', () => {
  const asked = formsReducer(initialForms, { type: 'set', patch: { signPadOpen: true } });
  expect(formsReducer(asked, { type: 'document', doc: new Uint8Array([1]), name: 'filled' }).signPadOpen).toBe(false);
});

describe('a step that begins changes the fields that go with it, and only those', () => {
  const before: FormsState = {
    ...initialForms,
    status: 'Filled 3 of 4',
    office: { data: new Uint8Array([1]), kind: 'docx' },
    results: [{ title: 'W-9', url: 'https://example.org/w9.pdf' }],
    translatedLabels: { a: 'Á' },
    translatedValues: { a: 'ý' },
    translationStatus: 'Whole form shown in German',
    learnStatus: 'Skipped',
    query: 'w9',
  };
  test.each<[string, FormsAction, Partial<FormsState>]>([
    ['a new form', { type: 'newFormStarted' }, { status: '', office: null }],
    ['a search', { type: 'searchStarted' }, { searching: true, results: [] }],
    [
      'a translation',
      { type: 'translationStarted', status: 'Loading…' },
      { translatedLabels: {}, translatedValues: {}, translating: true, translationStatus: 'Loading…' },
    ],
    [
      'storing learned values',
      { type: 'learningStarted', status: 'Saving…' },
      { learning: true, learnStatus: 'Saving…' },
    ],
  ])('%s', (_case, action, changed) => {
    expect(formsReducer(before, action)).toEqual({ ...before, ...changed });
  });
});
