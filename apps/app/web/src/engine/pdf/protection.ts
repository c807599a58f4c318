// Documents encrypted with an empty user password (owner restrictions only), which every reader opens without
// asking. The caller hands in a lock that takes the encryption off and puts the original's own back on; the
// engine never decrypts anything itself. An operation runs on the plain copy, and what it saves is locked
// again exactly as the original was, owner password and permissions included.
import type { PdfBytes } from '../pdf-bytes';
import { ENCRYPTED_PDF_ERROR, EncryptedPdfError } from './load';
import { DAMAGED_PDF_ERROR, PASSWORD_ERROR, plainError } from './open-errors';

export { PASSWORD_ERROR };
export const FILL_FORBIDDEN_ERROR = "This PDF's owner does not allow filling it in.";
export const RELOCK_ERROR =
  'The filled copy of this protected PDF could not be given its protection back, so it was not saved.';

export type Unlocked = { bytes: Uint8Array } | { needsPassword: true };

export interface PdfLock {
  /** The document without its encryption, or word that the empty password does not open it. */
  unlock(bytes: Uint8Array): Promise<Unlocked>;
  /** `plain` encrypted exactly as `original` is. */
  relock(plain: Uint8Array, original: Uint8Array): Promise<Uint8Array>;
}

/** What an operation says when it cannot go on; `forbidden` absent: it only reads, whatever the permissions. */
export interface Refusals {
  encrypted: string;
  password: string;
  forbidden?: string;
}

export const FILL_REFUSALS: Refusals = {
  encrypted: ENCRYPTED_PDF_ERROR,
  password: PASSWORD_ERROR,
  forbidden: FILL_FORBIDDEN_ERROR,
};
export const READ_REFUSALS: Refusals = { encrypted: ENCRYPTED_PDF_ERROR, password: PASSWORD_ERROR };

// Permission bits, numbered from 1 as the format numbers them.
const ANNOTATE_AND_FILL = 1 << 5; // bit 6: annotations, and filling the form's fields
const FILL_ONLY = 1 << 8; // bit 9 (revision 3 and later): filling the fields even where bit 6 is clear

/** Whether the permission flags let a reader fill in the form's fields. */
export function fillingAllowed(permissions: number | undefined, revision: number | undefined): boolean {
  // Without flags nothing is restricted.
  if (permissions === undefined) return true;
  if ((permissions & ANNOTATE_AND_FILL) !== 0) return true;
  return (revision ?? 2) >= 3 && (permissions & FILL_ONLY) !== 0;
}

/** Saved bytes as they leave the operation: unchanged for a plain document, locked again for a protected one. */
export type Seal = (saved: Uint8Array) => Promise<Uint8Array>;

const unchanged: Seal = async (saved) => saved;

const asBytes = (bytes: PdfBytes): Uint8Array => (bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));

/**
 * Runs `work` on the document. When it meets an encrypted document that the lock can open and whose
 * permissions allow the operation, it runs again on the plain copy, and its `seal` locks what it saves as the
 * original is locked. The work must open the document with loadPdf before it does anything else.
 */
export async function underLock<T>(
  bytes: PdfBytes,
  lock: PdfLock | undefined,
  refusals: Refusals,
  work: (document: PdfBytes, seal: Seal) => Promise<T>,
): Promise<T> {
  let encrypted: EncryptedPdfError;
  try {
    return await work(bytes, unchanged);
  } catch (err) {
    if (!(err instanceof EncryptedPdfError)) throw err;
    encrypted = err;
  }
  if (lock === undefined) throw new Error(refusals.encrypted);
  const original = asBytes(bytes);
  let unlocked: Unlocked;
  try {
    unlocked = await lock.unlock(original);
  } catch (err) {
    throw plainError(DAMAGED_PDF_ERROR, err);
  }
  if ('needsPassword' in unlocked) throw new Error(refusals.password);
  if (refusals.forbidden !== undefined && !fillingAllowed(encrypted.permissions, encrypted.revision)) {
    throw new Error(refusals.forbidden);
  }
  return work(unlocked.bytes, async (saved) => {
    try {
      return await lock.relock(saved, original);
    } catch (err) {
      throw plainError(RELOCK_ERROR, err);
    }
  });
}
