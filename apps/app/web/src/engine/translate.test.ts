import { describe, expect, test } from 'vitest';

import {
  LOADING_PAIR_MODEL,
  LOADING_UNIVERSAL_MODEL,
  makeTranslator,
  translationRoute,
  type TranslationEnv,
  type TranslationLibrary,
  type TranslationOutput,
} from './translate';

describe('translationRoute', () => {
  test.each([
    ['en', 'hi', { kind: 'pair', cacheKey: 'en-hi', modelId: 'translation/opus-mt-en-hi' }],
    ['hi', 'en', { kind: 'pair', cacheKey: 'hi-en', modelId: 'translation/opus-mt-hi-en' }],
    ['ru', 'en', { kind: 'pair', cacheKey: 'ru-en', modelId: 'translation/opus-mt-ru-en' }],
    ['en', 'zh', { kind: 'pair', cacheKey: 'en-zh', modelId: 'translation/opus-mt-en-zh' }],
    [
      'hi',
      'mr',
      {
        kind: 'universal',
        cacheKey: 'nllb',
        modelId: 'translation/nllb-200-distilled-600M',
        srcLang: 'hin_Deva',
        tgtLang: 'mar_Deva',
      },
    ],
    [
      'en',
      'pt',
      {
        kind: 'universal',
        cacheKey: 'nllb',
        modelId: 'translation/nllb-200-distilled-600M',
        srcLang: 'eng_Latn',
        tgtLang: 'por_Latn',
      },
    ],
    [
      'es',
      'fr',
      {
        kind: 'universal',
        cacheKey: 'nllb',
        modelId: 'translation/nllb-200-distilled-600M',
        srcLang: 'spa_Latn',
        tgtLang: 'fra_Latn',
      },
    ],
    [
      'zh',
      'ja',
      {
        kind: 'universal',
        cacheKey: 'nllb',
        modelId: 'translation/nllb-200-distilled-600M',
        srcLang: 'zho_Hans',
        tgtLang: 'jpn_Jpan',
      },
    ],
  ])('%s to %s', (from, to, route) => {
    expect(translationRoute(from, to)).toEqual(route);
  });

  test.each([
    ['en', 'xx'],
    ['xx', 'en'],
    ['EN', 'hi'],
    ['en-hi', ''],
    ['constructor', 'en'],
  ])('%s to %s has no route', (from, to) => {
    expect(translationRoute(from, to)).toBeNull();
  });
});

// A stand-in for transformers.js: counts library imports and pipeline loads, and answers with what the test says.
function fakeLibrary(
  answer: (modelId: string, text: string, options?: object) => TranslationOutput | TranslationOutput[],
) {
  const env: TranslationEnv = {
    allowRemoteModels: true,
    allowLocalModels: false,
    localModelPath: '/models/',
    useBrowserCache: true,
    backends: { onnx: { wasm: { wasmPaths: 'https://cdn.example/', numThreads: 4 } } },
  };
  const seen = { imports: 0, loads: [] as string[], runs: [] as unknown[][], failNextLoads: 0 };
  const library: TranslationLibrary = {
    env,
    pipeline: async (_task, modelId) => {
      seen.loads.push(modelId);
      if (seen.failNextLoads > 0) {
        seen.failNextLoads -= 1;
        throw new Error(`file was not found locally at "vtnmodel://localhost/${modelId}/config.json"`);
      }
      return async (text, options) => {
        seen.runs.push(options === undefined ? [modelId, text] : [modelId, text, options]);
        return answer(modelId, text, options);
      };
    },
  };
  const load = async () => {
    seen.imports += 1;
    return library;
  };
  return { env, seen, load };
}

const echo = (modelId: string, text: string) => [{ translation_text: `${modelId}:${text}` }];

describe('translateText', () => {
  test('blank text, equal languages and pairs without a model load nothing', async () => {
    const { seen, load } = fakeLibrary(echo);
    const translate = makeTranslator(load);
    const statuses: string[] = [];
    const onStatus = (s: string) => statuses.push(s);

    expect(await translate('', 'en', 'hi', onStatus)).toBe('');
    expect(await translate(' \t\n\u00a0 ', 'en', 'xx', onStatus)).toBe('');
    expect(await translate('  Name  ', 'en', 'en', onStatus)).toBe('  Name  ');
    expect(await translate('Name', 'xx', 'xx', onStatus)).toBe('Name');
    await expect(translate('Name', 'en', 'xx', onStatus)).rejects.toThrow(/^no translation path en\u2192xx$/);
    await expect(translate('Name', 'tlh', 'hi', onStatus)).rejects.toThrow('no translation path tlh\u2192hi');
    await expect(translate(42 as unknown as string, 'en', 'hi')).rejects.toThrow(TypeError);

    expect(seen).toMatchObject({ imports: 0, loads: [], runs: [] });
    expect(statuses).toEqual([]);
  });

  test('each pair model loads once; every other pair shares the one universal model with its language codes', async () => {
    const { seen, load } = fakeLibrary(echo);
    const translate = makeTranslator(load);
    const statuses: string[] = [];
    const onStatus = (s: string) => statuses.push(s);

    expect(await translate('Name', 'en', 'hi', onStatus)).toBe('translation/opus-mt-en-hi:Name');
    expect(await translate('City', 'en', 'hi', onStatus)).toBe('translation/opus-mt-en-hi:City');
    expect(await translate('Name', 'hi', 'en', onStatus)).toBe('translation/opus-mt-hi-en:Name');
    expect(await translate('नाम', 'hi', 'mr', onStatus)).toBe('translation/nllb-200-distilled-600M:नाम');
    expect(await translate('नाम', 'hi', 'gu')).toBe('translation/nllb-200-distilled-600M:नाम');

    expect(seen.loads).toEqual([
      'translation/opus-mt-en-hi',
      'translation/opus-mt-hi-en',
      'translation/nllb-200-distilled-600M',
    ]);
    expect(statuses).toEqual([LOADING_PAIR_MODEL, LOADING_PAIR_MODEL, LOADING_UNIVERSAL_MODEL]);
    expect(seen.runs.slice(3)).toEqual([
      ['translation/nllb-200-distilled-600M', 'नाम', { src_lang: 'hin_Deva', tgt_lang: 'mar_Deva' }],
      ['translation/nllb-200-distilled-600M', 'नाम', { src_lang: 'hin_Deva', tgt_lang: 'guj_Gujr' }],
    ]);
  });

  test('the library is set to local models only, before the first load', async () => {
    const { env, load } = fakeLibrary(echo);
    await makeTranslator(load)('Name', 'en', 'hi');
    expect(env).toEqual({
      allowRemoteModels: false,
      allowLocalModels: true,
      localModelPath: 'vtnmodel://localhost/',
      useBrowserCache: false,
      backends: { onnx: { wasm: { wasmPaths: '/ort/', numThreads: 1 } } },
    });
  });

  test('a failed load gives the library error, is not cached, and the next call loads again', async () => {
    const { seen, load } = fakeLibrary(echo);
    const translate = makeTranslator(load);
    seen.failNextLoads = 1;
    await expect(translate('Name', 'en', 'hi')).rejects.toThrow(
      'file was not found locally at "vtnmodel://localhost/translation/opus-mt-en-hi/config.json"',
    );
    expect(await translate('Name', 'en', 'hi')).toBe('translation/opus-mt-en-hi:Name');
    expect(await translate('Name', 'en', 'hi')).toBe('translation/opus-mt-en-hi:Name');
    expect(seen.loads).toEqual(['translation/opus-mt-en-hi', 'translation/opus-mt-en-hi']);
  });

  test.each([
    ['a list', [{ translation_text: 'नाम' }, { translation_text: 'other' }], 'नाम'],
    ['a single output', { translation_text: 'नाम' }, 'नाम'],
    ['an empty list', [], ''],
    ['no translation_text', [{ generated_text: 'नाम' }], ''],
    ['a non-text translation', [{ translation_text: 7 }], ''],
  ])('the result read from %s', async (_what, output, expected) => {
    const { load } = fakeLibrary(() => output as TranslationOutput[]);
    expect(await makeTranslator(load)('Name', 'en', 'hi')).toBe(expected);
  });
});
