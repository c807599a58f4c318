// The engine's lock for owner-restricted PDFs: the backend's qpdf takes the encryption off and puts the
// original's back on.
import type { PdfLock } from '../engine/pdf';
import { base64Text, bytesOf, call, type Call } from './commands';

// unlock_pdf's rejection for a document that the empty password does not open.
export const NEEDS_PASSWORD_TEXT = 'the PDF needs a password to open';

export function backendPdfLock(run: Call = call): PdfLock {
  return {
    async unlock(bytes) {
      try {
        return { bytes: bytesOf(await run('unlock_pdf', { pdf: base64Text(bytes) })) };
      } catch (err) {
        if (err === NEEDS_PASSWORD_TEXT) return { needsPassword: true };
        throw err;
      }
    },
    async relock(plain, original) {
      return bytesOf(await run('relock_pdf', { pdf: base64Text(plain), original: base64Text(original) }));
    },
  };
}

export const pdfLock = backendPdfLock();
