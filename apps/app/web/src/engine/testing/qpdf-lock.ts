// A lock for the engine's tests: the qpdf program takes the encryption off and copies the original's back on,
// as the backend's qpdf does in the program.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

import type { PdfLock, Unlocked } from '../pdf/protection';
import { tempPdf } from './fixtures';

function qpdf(args: string[]): { status: number | null; stderr: string } {
  const run = spawnSync('qpdf', args, { encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr };
}

// qpdf exits 3 when it wrote the file but warned.
const wrote = (status: number | null) => status === 0 || status === 3;

export interface RecordingLock extends PdfLock {
  calls: string[];
}

/** A qpdf-backed lock that records each call ("unlock", "relock"). */
export function qpdfLock(): RecordingLock {
  const calls: string[] = [];
  return {
    calls,
    async unlock(bytes): Promise<Unlocked> {
      calls.push('unlock');
      const input = tempPdf(bytes, 'locked.pdf');
      const output = `${input}.plain.pdf`;
      const run = qpdf(['--password=', '--decrypt', input, output]);
      if (/invalid password/i.test(run.stderr)) return { needsPassword: true };
      if (!wrote(run.status)) throw new Error(run.stderr);
      return { bytes: new Uint8Array(fs.readFileSync(output)) };
    },
    async relock(plain, original) {
      calls.push('relock');
      const source = tempPdf(original, 'original.pdf');
      const input = tempPdf(plain, 'plain.pdf');
      const output = `${input}.sealed.pdf`;
      const run = qpdf(['--copy-encryption=' + source, '--encryption-file-password=', input, output]);
      if (!wrote(run.status)) throw new Error(run.stderr);
      return new Uint8Array(fs.readFileSync(output));
    },
  };
}

/** What `qpdf --show-encryption` says of the document. */
export function showEncryption(bytes: Uint8Array, password = ''): string {
  const run = spawnSync('qpdf', ['--password=' + password, '--show-encryption', tempPdf(bytes)], { encoding: 'utf8' });
  return run.stdout + run.stderr;
}

/** The document decrypted by qpdf, for readers without the ciphers. */
export function decrypted(bytes: Uint8Array): Uint8Array {
  const input = tempPdf(bytes, 'to-decrypt.pdf');
  const output = `${input}.plain.pdf`;
  const run = qpdf(['--password=', '--decrypt', input, output]);
  if (!wrote(run.status)) throw new Error(run.stderr);
  return new Uint8Array(fs.readFileSync(output));
}
