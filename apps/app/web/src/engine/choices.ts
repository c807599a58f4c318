// Which option of a dropdown or radio group to select, and whether to tick a check box, from the field's value
// and from words the profile offers (salutation, nationality, country, state, marital status, gender).

import type { FieldTarget } from './matcher';
import type { ProfileValues } from './profile-values';

export type ChoiceMatcher = (values: ProfileValues, targets: FieldTarget[]) => ReadonlyArray<string | null | undefined>;

const WORD_LABELS = ['salutation', 'nationality', 'country', 'state', 'marital status', 'gender'] as const;

function squash(text: string): string {
  return String(text ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '');
}

/** Equal squashed forms, or the longer begins with the shorter of at least 3 characters ("India" and "Indian"). */
export function fuzzyEqual(a: string, b: string): boolean {
  const sa = squash(a);
  const sb = squash(b);
  if (sa === '' || sb === '') return false;
  if (sa === sb) return true;
  const [short, long] = sa.length <= sb.length ? [sa, sb] : [sb, sa];
  return short.length >= 3 && long.startsWith(short);
}

export function optionWordsFromProfile(values: ProfileValues, matcher: ChoiceMatcher): string[] {
  const words: string[] = [];
  let gender = '';
  for (const label of WORD_LABELS) {
    const v = matcher(values, [{ label, maxLength: -1 }])[0];
    if (v === undefined || v === null || v === '') continue;
    words.push(String(v));
    if (label === 'gender') gender = squash(String(v));
  }
  if (gender === 'm' || gender === 'male') words.push('male');
  else if (gender === 'f' || gender === 'female') words.push('female');
  return words;
}

export interface ChoiceQuestion {
  kind: 'choice' | 'check' | (string & {});
  label: string;
  value?: string | null | undefined;
  options?: readonly string[] | null | undefined;
  optionValues?: readonly string[] | null | undefined;
}

export type ChoiceDecision = { select: string } | { check: true };

const TICK = /^(y|yes|true|1|on|x|checked)$/i;

/** A choice's option, or a tick for a check box; undefined leaves the field as it is (a box is never unticked). */
export function pickChoice(q: ChoiceQuestion): ChoiceDecision | undefined {
  const value = typeof q.value === 'string' ? q.value : '';
  const words = q.optionValues ?? [];
  if (q.kind === 'choice') {
    const options = q.options ?? [];
    const byValue = value !== '' ? options.find((o) => fuzzyEqual(o, value)) : undefined;
    const option = byValue ?? options.find((o) => words.some((w) => fuzzyEqual(o, w)));
    return option === undefined ? undefined : { select: option };
  }
  if (q.kind === 'check') {
    if ((value !== '' && TICK.test(value)) || words.some((w) => fuzzyEqual(q.label ?? '', w))) return { check: true };
  }
  return undefined;
}
