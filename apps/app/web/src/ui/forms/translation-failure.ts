// A failed translation in words a person can act on: most often the model for the pair is not on the device.
import { languageName } from '../../engine/languages';
import { translationRoute } from '../../engine/translate';
import { errorText } from '../../error-text';
import { plainError } from '../plain-error';

// What the library or the web view says when a model file is not where it looked.
const MISSING_FILE =
  /local_files_only|allowRemoteModels|not found locally|could not locate file|load failed|failed to fetch|\b404\b/i;

export const missingModel = (model: string): string =>
  `the translation model “${model}” is not on this device. Put its files in ~/.local/share/com.orvanta.app/models/translation/${model}/ (the README’s “Translation models” lists them), then try again.`;

export function translationFailure(err: unknown, from: string, to: string): string {
  if (err instanceof Error && 'code' in err && err.code === 'no-translation-path') {
    return `there is no on-device translation from ${languageName(from) || from} to ${languageName(to) || to}.`;
  }
  const route = translationRoute(from, to);
  if (route !== null && MISSING_FILE.test(errorText(err))) {
    console.warn('translation model missing:', err);
    return missingModel(route.modelId.slice(route.modelId.lastIndexOf('/') + 1));
  }
  return plainError(err);
}
