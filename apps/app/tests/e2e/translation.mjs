// The translation journeys' shared steps: the self-made test models and one translateText call in the page.
import { spawnSync } from 'node:child_process';

const MAKE_MODELS = new URL('../fixtures/make_translation_models.py', import.meta.url).pathname;
export const PAIR_STATUS = 'loading translation model…';
export const UNIVERSAL_STATUS = 'loading the universal translation model (first run)…';

export function makeModels(dir) {
  const made = spawnSync('/usr/bin/python3', [MAKE_MODELS, dir], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`making the test models failed: ${made.stderr}`);
}

// One translateText call in the page: its result or its error, and the status texts it sent.
export function translateInPage(app, text, from, to) {
  return app.evaluate(
    async (text, from, to) => {
      const { translate } = await window.veltraneEngine();
      const statuses = [];
      try {
        const out = await translate.translateText(text, from, to, (s) => statuses.push(s));
        return { out, statuses };
      } catch (e) {
        return { error: String(e?.message ?? e), statuses };
      }
    },
    text,
    from,
    to,
  );
}
