// The backup section's own rules and status texts; the backend applies its own rules as well.

export const BACKUP_FILE_NAME = 'veltrane-vault.vtnvault';

/** Counted as typed, in UTF-16 units, not trimmed. */
export function exportRefusal(passphrase: string): string | null {
  return passphrase.length < 8 ? 'Choose a backup passphrase (8+ characters).' : null;
}

export function importRefusal(passphrase: string): string | null {
  return passphrase === '' ? 'Enter the backup passphrase to import.' : null;
}

export const exportedText = (count: number): string =>
  `Exported ${count} field(s), encrypted. Keep the passphrase safe.`;
export const importedText = (count: number): string => `Imported ${count} field(s).`;
export const exportFailedText = (error: string): string => `Export failed: ${error}`;
export const importFailedText = (error: string): string => `Import failed: ${error}`;

export const busyText = {
  exporting: 'Encrypting this profile’s vault into a backup file…',
  importing: 'Opening the backup file and adding its values to this profile…',
} as const;
