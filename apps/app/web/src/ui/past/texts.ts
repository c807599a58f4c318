// What the Past forms tab writes about a saved form.
import type { SavedFormSummary, SignResult } from '../commands';
import { type SavedTo, savedPlace } from '../files';

/** The name a saved form is re-downloaded under: its last extension dropped, "form" when nothing is left. */
export function redownloadName(name: string): string {
  const stem = name.replace(/\.[^.]+$/, '');
  return `${stem === '' ? 'form' : stem}-filled`;
}

export function summaryLine(form: SavedFormSummary, when: (unixSeconds: number) => string): string {
  return `v${form.version_no} · ${form.saves} save(s) · filled ${form.fields_filled}/${form.fields_total} field(s) · ${when(form.created_at)}`;
}

/** Says where the copy went: the file the backend wrote, or the download offered when it could not. */
export function redownloadedText(form: SavedFormSummary, saved: SavedTo): string {
  return `Re-downloaded “${form.name}” (version ${form.version_no}) — ${savedPlace(saved)}.`;
}

export function signedText(form: SavedFormSummary, result: SignResult): string {
  return `Signed “${form.name}” v${result.version_no} · doc ${result.doc_hash.slice(0, 12)}… (on-device Ed25519).`;
}

export const localDateTime = (unixSeconds: number): string => new Date(unixSeconds * 1000).toLocaleString();

export const busyText = {
  redownload: (form: SavedFormSummary) => `Saving a copy of “${form.name}” (version ${form.version_no})…`,
  sign: (form: SavedFormSummary) => `Signing “${form.name}” with this device’s key…`,
};
