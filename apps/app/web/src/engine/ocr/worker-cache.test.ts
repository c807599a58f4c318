import { describe, expect, it } from 'vitest';

import { dataSources, RecogniserCache, withoutRemoteToken } from './worker-cache';

const FOLDERS = {
  embedded: '/tesseract/',
  models: 'vtnmodel://localhost/tesseract',
  remote: 'https://o.example/o/tesseract',
};

// A recogniser factory that succeeds only for the folders listed as holding a language.
function world(holding: Record<string, string[]>, folders: Parameters<typeof dataSources>[1] = FOLDERS) {
  const attempts: string[] = [];
  const statuses: string[] = [];
  const cache = new RecogniserCache(
    async (code, langPath) => {
      attempts.push(`${code}@${langPath}`);
      if (!(holding[langPath] ?? []).includes(code)) throw new Error(`no ${code} at ${langPath}`);
      return { code, langPath, serial: attempts.length };
    },
    (code) => dataSources(code, folders),
  );
  return { cache, attempts, statuses, status: (s: string) => statuses.push(s) };
}

describe('the recogniser cache', () => {
  it('reads English from the embedded folder and never downloads it', async () => {
    const w = world({ '/tesseract/': ['eng'] });
    await w.cache.get('eng', w.status);
    expect(w.attempts).toEqual(['eng@/tesseract/']);
    expect(w.statuses).toEqual(["Preparing on-device OCR for 'eng'…"]);
  });

  it('tries the model folder, then the remote folder with its status', async () => {
    const w = world({ 'https://o.example/o/tesseract': ['deu'] });
    const got = await w.cache.get('deu', w.status);
    expect(got.langPath).toBe('https://o.example/o/tesseract');
    expect(w.attempts).toEqual(['deu@vtnmodel://localhost/tesseract', 'deu@https://o.example/o/tesseract']);
    expect(w.statuses).toEqual([
      "Preparing on-device OCR for 'deu'…",
      "Downloading the 'deu' OCR model once — it is then kept on your device…",
    ]);
  });

  it('gives every later and concurrent caller the same recogniser, with no status', async () => {
    const w = world({ 'vtnmodel://localhost/tesseract': ['deu'] });
    const [a, b] = await Promise.all([w.cache.get('deu', w.status), w.cache.get('deu', w.status)]);
    const c = await w.cache.get('deu', w.status);
    expect(a).toBe(b);
    expect(c).toBe(a);
    expect(w.attempts).toHaveLength(1);
    expect(w.statuses).toEqual(["Preparing on-device OCR for 'deu'…"]);
  });

  it('rejects with the last source’s error when no source holds the language, and tries again later', async () => {
    const holding: Record<string, string[]> = {};
    const w = world(holding);
    await expect(w.cache.get('xyz')).rejects.toThrow('no xyz at https://o.example/o/tesseract');
    expect(w.cache.has('xyz')).toBe(false);
    holding['vtnmodel://localhost/tesseract'] = ['xyz'];
    await expect(w.cache.get('xyz')).resolves.toMatchObject({ langPath: 'vtnmodel://localhost/tesseract' });
    expect(w.attempts).toEqual([
      'xyz@vtnmodel://localhost/tesseract',
      'xyz@https://o.example/o/tesseract',
      'xyz@vtnmodel://localhost/tesseract',
    ]);
  });
});

describe('reading with the recogniser of a language', () => {
  const note =
    "The 'hin' OCR model is neither on this device nor downloadable now — read in English (built in) instead.";

  it('reads in English, with a note and the status ending on it, when no source holds the language', async () => {
    const w = world({ '/tesseract/': ['eng'] });
    const got = await w.cache.read('hin', w.status);
    expect(got).toMatchObject({ code: 'eng', note, worker: { code: 'eng', langPath: '/tesseract/' } });
    expect(w.statuses).toEqual([
      "Preparing on-device OCR for 'hin'…",
      "Downloading the 'hin' OCR model once — it is then kept on your device…",
      "Preparing on-device OCR for 'eng'…",
      note,
    ]);
    // English is shared as any recogniser is; Hindi is looked for again next time, and noted again
    const again = await w.cache.read('hin', w.status);
    expect(again.worker).toBe(got.worker);
    expect(again.note).toBe(note);
    expect(w.attempts.filter((a) => a.startsWith('eng'))).toHaveLength(1);
    expect(w.attempts.filter((a) => a.startsWith('hin'))).toHaveLength(4);
  });

  it.each([
    ['from the model folder', { 'vtnmodel://localhost/tesseract': ['hin'] }],
    ['from the remote folder', { 'https://o.example/o/tesseract': ['hin'] }],
  ])('reads the language itself, with no note, when it is there %s', async (_where, holding) => {
    const w = world({ '/tesseract/': ['eng'], ...holding });
    const got = await w.cache.read('hin', w.status);
    expect(got.code).toBe('hin');
    expect(got.note).toBeUndefined();
    expect(w.statuses.at(-1)).not.toBe(note);
  });

  it('a caller asking while the language is being looked for also gets English and the note', async () => {
    const w = world({ '/tesseract/': ['eng'] });
    const [a, b] = await Promise.all([w.cache.read('hin'), w.cache.read('hin')]);
    expect([a.code, b.code, a.note, b.note]).toEqual(['eng', 'eng', note, note]);
    expect(a.worker).toBe(b.worker);
  });

  it('English that cannot be read is an error, not a fall-back', async () => {
    const w = world({});
    await expect(w.cache.read('eng')).rejects.toThrow('no eng at /tesseract/');
    await expect(w.cache.read('hin')).rejects.toThrow('no eng at /tesseract/');
  });

  it('without a remote folder, a language missing from the model folder fails after one attempt', async () => {
    const w = world({}, { ...FOLDERS, remote: undefined });
    await expect(w.cache.get('fra', w.status)).rejects.toThrow('no fra at vtnmodel://localhost/tesseract');
    expect(w.statuses).toEqual(["Preparing on-device OCR for 'fra'…"]);
  });
});

describe('withoutRemoteToken', () => {
  const folder = `https://objects.example/p/${'a'.repeat(64)}/n/ns/b/bucket/o/tesseract`;
  it.each([
    [
      `Network error while fetching ${folder}/fra.traineddata.gz. Response code: 404`,
      folder,
      'Network error while fetching https://objects.example/…/o/tesseract/fra.traineddata.gz. Response code: 404',
    ],
    ['Error attempting to read image.', folder, 'Error attempting to read image.'],
    [`${folder} ${folder}`, folder, 'https://objects.example/…/o/tesseract https://objects.example/…/o/tesseract'],
    [`fetching ${folder}/x`, undefined, `fetching ${folder}/x`],
  ])('%s', (text, remote, want) => {
    expect(withoutRemoteToken(text, remote)).toBe(want);
  });
});
