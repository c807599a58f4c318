// The real-world forms shared beside the repository (../shared/corpus/realworld from the repository, or from a
// folder above it when the checkout sits deeper), and their plain copies: two of them carry an owner password,
// which qpdf takes off first, as the program does before filling.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

function findCorpus(): string {
  let dir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../../..');
  for (;;) {
    const candidate = path.join(dir, '..', 'shared', 'corpus', 'realworld');
    if (fs.existsSync(path.join(candidate, 'profile.json'))) return candidate;
    const parent = path.dirname(dir);
    if (parent === dir) throw new Error('the real-world forms (shared/corpus/realworld) are not beside the repository');
    dir = parent;
  }
}

export const REALWORLD = findCorpus();

export const realworldProfile = (): Record<string, string> =>
  JSON.parse(fs.readFileSync(path.join(REALWORLD, 'profile.json'), 'utf8')) as Record<string, string>;

export const REALWORLD_FORMS: readonly string[] = fs
  .readdirSync(REALWORLD)
  .filter((f) => f.endsWith('.pdf'))
  .sort();

const PLAIN = fs.mkdtempSync(path.join(os.tmpdir(), 'vtn-realworld-'));

/** The form's bytes, without its owner-password encryption. */
export function realworldForm(file: string): Uint8Array {
  const plain = path.join(PLAIN, file);
  if (!fs.existsSync(plain)) {
    try {
      execFileSync('qpdf', ['--decrypt', path.join(REALWORLD, file), plain], { stdio: 'ignore' });
    } catch {
      // qpdf ends with status 3 after warnings and has still written the file
    }
  }
  return new Uint8Array(fs.readFileSync(fs.existsSync(plain) ? plain : path.join(REALWORLD, file)));
}
