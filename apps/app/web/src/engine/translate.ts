// On-device translation between the fill languages: transformers.js on ONNX Runtime's WebAssembly backend, with
// models read only from the model folder behind the vtnmodel scheme. Nothing is ever fetched from a model hub.
import { MODEL_ORIGIN } from '../origins';
import { floresCode, isFillLanguage } from './languages';

/** The one path segment under the models folder that holds every translation model. */
export const TRANSLATION_MODEL_FOLDER = 'translation';
export const NLLB_MODEL = 'nllb-200-distilled-600M';
/** Where ONNX Runtime's WebAssembly module and its loader are embedded. */
export const ORT_WASM_PATH = '/ort/';

export const LOADING_PAIR_MODEL = 'loading translation model…';
export const LOADING_UNIVERSAL_MODEL = 'loading the universal translation model (first run)…';

// Pairs with a dedicated model; every other pair of fill languages goes through NLLB.
const OPUS_PAIRS: ReadonlySet<string> = new Set(
  ['hi', 'es', 'fr', 'de', 'zh', 'ar', 'ru'].flatMap((code) => [`en-${code}`, `${code}-en`]),
);

export type TranslationRoute =
  | { kind: 'pair'; cacheKey: string; modelId: string }
  | { kind: 'universal'; cacheKey: string; modelId: string; srcLang: string; tgtLang: string };

export class NoTranslationPathError extends Error {
  readonly code = 'no-translation-path';
  constructor(from: string, to: string) {
    super(`no translation path ${from}\u2192${to}`);
    this.name = 'NoTranslationPathError';
  }
}

/** Which model serves from→to, or null when none does. Equal codes are the caller's business. */
export function translationRoute(from: string, to: string): TranslationRoute | null {
  if (!isFillLanguage(from) || !isFillLanguage(to)) return null;
  const pair = `${from}-${to}`;
  if (OPUS_PAIRS.has(pair)) {
    return { kind: 'pair', cacheKey: pair, modelId: `${TRANSLATION_MODEL_FOLDER}/opus-mt-${pair}` };
  }
  return {
    kind: 'universal',
    cacheKey: 'nllb',
    modelId: `${TRANSLATION_MODEL_FOLDER}/${NLLB_MODEL}`,
    srcLang: floresCode(from),
    tgtLang: floresCode(to),
  };
}

// The part of transformers.js that translation uses.
export interface TranslationOutput {
  translation_text?: unknown;
}
export type TranslationPipeline = (
  text: string,
  options?: { src_lang?: string; tgt_lang?: string },
) => Promise<TranslationOutput | TranslationOutput[]>;

export interface TranslationEnv {
  allowRemoteModels: boolean;
  allowLocalModels: boolean;
  localModelPath: string;
  useBrowserCache: boolean;
  backends: { onnx?: { wasm?: { wasmPaths?: unknown; numThreads?: number } } };
}

export interface TranslationLibrary {
  env: TranslationEnv;
  pipeline(task: 'translation', modelId: string): Promise<TranslationPipeline>;
}

export type StatusCallback = (status: string) => void;
export type TranslateText = (text: string, from: string, to: string, onStatus?: StatusCallback) => Promise<string>;

export function applyLibrarySettings(env: TranslationEnv): void {
  env.allowRemoteModels = false;
  env.allowLocalModels = true;
  env.localModelPath = `${MODEL_ORIGIN}/`;
  // The Cache API refuses vtnmodel:// requests, and a copy of files already on disk would only cost space.
  env.useBrowserCache = false;
  const wasm = env.backends.onnx?.wasm;
  if (wasm === undefined) throw new Error('ONNX Runtime has no WebAssembly backend');
  wasm.wasmPaths = ORT_WASM_PATH;
  // Pages on a custom scheme are not cross-origin isolated, so there is no SharedArrayBuffer for threads.
  wasm.numThreads = 1;
}

function translationOf(output: TranslationOutput | TranslationOutput[]): string {
  const first = Array.isArray(output) ? output[0] : output;
  const text = first?.translation_text;
  return typeof text === 'string' ? text : '';
}

/** translateText over a given way of loading the library; the module's own translateText imports the real one. */
export function makeTranslator(loadLibrary: () => Promise<TranslationLibrary>): TranslateText {
  // Loaded pipelines only: a failed load leaves no entry, so the next call tries again.
  const pipelines = new Map<string, TranslationPipeline>();

  const load = async (route: TranslationRoute, onStatus?: StatusCallback): Promise<TranslationPipeline> => {
    const cached = pipelines.get(route.cacheKey);
    if (cached !== undefined) return cached;
    const library = await loadLibrary();
    applyLibrarySettings(library.env);
    onStatus?.(route.kind === 'pair' ? LOADING_PAIR_MODEL : LOADING_UNIVERSAL_MODEL);
    const loaded = await library.pipeline('translation', route.modelId);
    pipelines.set(route.cacheKey, loaded);
    return loaded;
  };

  return async (text, from, to, onStatus) => {
    if (typeof text !== 'string') throw new TypeError('the text to translate must be a string');
    if (text.trim() === '') return '';
    if (from === to) return text;
    const route = translationRoute(from, to);
    if (route === null) throw new NoTranslationPathError(from, to);
    const translate = await load(route, onStatus);
    const output =
      route.kind === 'pair'
        ? await translate(text)
        : await translate(text, { src_lang: route.srcLang, tgt_lang: route.tgtLang });
    return translationOf(output);
  };
}

async function importTransformers(): Promise<TranslationLibrary> {
  const library = await import('@huggingface/transformers');
  return {
    env: library.env as unknown as TranslationEnv,
    pipeline: async (task, modelId) => (await library.pipeline(task, modelId)) as unknown as TranslationPipeline,
  };
}

/** Translates a short text between two fill languages; see the module comment for where models come from. */
export const translateText: TranslateText = makeTranslator(importTransformers);
