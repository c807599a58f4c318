// The real Word and Excel forms shared beside the repository (shared/corpus/realworld-office), found from here
// upwards; null when they are not there, so what reads them can skip.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

function findOfficeCorpus(): string | null {
  for (let dir = path.dirname(fileURLToPath(import.meta.url)); dir !== path.dirname(dir); dir = path.dirname(dir)) {
    const candidate = path.join(dir, 'shared', 'corpus', 'realworld-office');
    if (fs.existsSync(candidate)) return candidate;
  }
  return null;
}

export const REALWORLD_OFFICE = findOfficeCorpus();
