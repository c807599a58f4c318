// Failures as a person reads them. Texts this program wrote itself (the backend's refusals, the engine's errors)
// pass as they are; what a library or the web view said (exception names, option names, stack lines) becomes a
// plain sentence, and the original goes to the console, where the program's log keeps it.
import { errorText } from '../error-text';

/** What was running, for the sentence that replaces a library's text. */
export type FailureContext = 'general' | 'search' | 'download';

// The web view's own fetch failure: for a command call it means the backend did not answer.
const NO_ANSWER = /^(?:TypeError:\s*)?(?:Load failed|Failed to fetch|NetworkError\b)/i;

const INTERNAL = [
  // an exception's class name at the start: "TypeError: …", "RangeError", "DOMException: …"
  /^[A-Z]\w*(?:Error|Exception)\b/,
  // a library's option or setting names
  /\b(?:local_files_only|allowRemoteModels|allowLocalModels|wasmPaths|localModelPath)\b/,
  // the script engine's own complaints
  /\b(?:undefined is not|null is not|is not a function|is not an object|Cannot read propert|is not defined|Maximum call stack)\b/,
  // stack lines
  /\bat \S+ \(.*:\d+:\d+\)|\S+@\S+:\d+:\d+/,
];

// A script-engine error class says a step broke inside the program, whatever its message reads.
const INTERNAL_CLASSES = [TypeError, ReferenceError, SyntaxError, RangeError, EvalError, URIError];

export function isInternal(err: unknown): boolean {
  if (INTERNAL_CLASSES.some((kind) => err instanceof kind) && !(err instanceof Error && 'code' in err)) return true;
  const text = errorText(err);
  return NO_ANSWER.test(text) || INTERNAL.some((pattern) => pattern.test(text));
}

export const PLAIN = {
  general: 'Something went wrong inside the program, so that step did not finish. Please try again.',
  noAnswer:
    'The program’s background service did not answer. Please try again; if it keeps happening, restart the program.',
  search:
    'The web search did not go through — check your internet connection and try again, or paste the form’s web address instead.',
  download:
    'Couldn’t download the form: the site did not answer, refused the request or sent an error page. Check the address and your internet connection, then try again.',
} as const;

// The fetcher's catch-all, which says nothing a person can act on.
const REQUEST_FAILED = 'the download request failed';

/** A failure as a sentence for the page; a replaced library text is written to the console. */
export function plainError(err: unknown, context: FailureContext = 'general'): string {
  const text = errorText(err);
  let plain: string | null = null;
  if (context === 'search' && (text === REQUEST_FAILED || isInternal(err))) plain = PLAIN.search;
  else if (context === 'download' && (text === REQUEST_FAILED || NO_ANSWER.test(text))) plain = PLAIN.download;
  else if (NO_ANSWER.test(text)) plain = PLAIN.noAnswer;
  else if (isInternal(err) || text.trim() === '') plain = PLAIN.general;
  if (plain === null) return text;
  console.warn('failure shown as a plain sentence:', err);
  return plain;
}
