// ESLint for the web interface. It lives in its own package because the web project builds with a TypeScript that
// the lint parser cannot load; this package brings the 5.x one the parser supports, for linting only.
// Run from the web folder: npm run lint.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { webLint } from './rules.mjs';

export default webLint(dirname(dirname(fileURLToPath(import.meta.url))));
