// What the review panel derives from the fields, the user's edits and the vault.
import { keyFromLabel } from '../../engine/labels';
import { detectLanguage } from '../../engine/languages';
import type { FormFieldInfo } from '../../engine/pdf';

export interface LearnRow {
  key: string;
  label: string;
  value: string;
  /** The vault's value for the key, when it has one. */
  existing?: string;
}

/** Edits worth keeping in the vault: typed text that the vault does not already hold, one row per key. */
export function learnRows(
  edits: ReadonlyMap<string, string>,
  fields: readonly FormFieldInfo[],
  vault: readonly { key: string; value: string }[],
): LearnRow[] {
  const labels = new Map(fields.map((f) => [f.name, f.label] as const));
  const held = new Map(vault.map((p) => [p.key, p.value] as const));
  const rows: LearnRow[] = [];
  const seen = new Set<string>();
  for (const [name, raw] of edits) {
    const value = raw.trim();
    if (value === '' || value === 'Off' || value === 'Yes' || value.startsWith('data:')) continue;
    const label = (labels.get(name) ?? name).trim();
    const key = keyFromLabel(label);
    if (key === '' || seen.has(key)) continue;
    // A value the vault already holds lists nothing, so it leaves its key free for a field that differs.
    const existing = held.get(key);
    if (existing === value) continue;
    seen.add(key);
    rows.push(existing === undefined ? { key, label, value } : { key, label, value, existing });
  }
  return rows;
}

/** Values that carry no words (numbers, dates, phone numbers, images, unticked boxes) never leave for translation. */
export function translatableValue(value: string): string | null {
  const text = value.trim();
  if (text === '' || text === 'Off' || text.startsWith('data:')) return null;
  if (/^[\d\s./:@+-]+$/.test(text)) return null;
  return text;
}

/** The value a field shows: the user's edit, else what the form holds. */
export function shownValue(field: FormFieldInfo, edits: ReadonlyMap<string, string>): string {
  return edits.get(field.name) ?? field.value;
}

/** Fields that hold something: neither empty nor an unticked box. */
export function filledCount(fields: readonly FormFieldInfo[]): number {
  return fields.filter((f) => f.value !== '' && f.value !== 'Off').length;
}

/** The language the form is written in, read from its own texts: the labels, not the person's values in it. */
export function formLanguage(fields: readonly FormFieldInfo[]): string {
  return detectLanguage(fields.map((field) => field.label).join('\n')).lang;
}

/** A field's name for a person: its label, else the last part of its name without the form's bookkeeping
 * ("topmostSubform[0].Page1[0].c1_1[0]" reads "c1_1"). */
export function displayLabel(field: FormFieldInfo): string {
  if (field.label !== '' && field.label !== field.name) return field.label;
  const last =
    field.name
      .split('.')
      .filter((part) => part !== '')
      .at(-1) ?? field.name;
  const plain = last.replace(/\[\d+\]/g, '').trim();
  return plain !== '' ? plain : field.name;
}

/** Each field's name for a person (`displayLabel`), by the field's name. */
export function displayLabels(fields: readonly FormFieldInfo[]): Record<string, string> {
  return Object.fromEntries(fields.map((field) => [field.name, displayLabel(field)]));
}
