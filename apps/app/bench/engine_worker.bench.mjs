// The longest task on the window's thread while the forms screen's engine works, in the real window: a 200-field
// PDF fill, a 5 MiB Word fill and a translation call (the self-made test model, en→hi), each with the operations
// kept on the window's thread (before) and in the engine worker (after). Goal: no task over 50 ms with the worker.
// WebKit has no long-task entries, so a ticker on the window's thread measures the longest gap between its turns;
// the same ticker on an idle window gives the floor.
//   APP_BINARY=build/apps/app/app node apps/app/bench/engine_worker.bench.mjs
import fs from 'node:fs';
import path from 'node:path';

import { officeFixtures, pdfFixtures } from '../tests/e2e/forms.mjs';
import { makeModels } from '../tests/e2e/translation.mjs';
import { benchWindow } from './window.mjs';

const ROUNDS = 5;
const GOAL_MS = 50;
const FIELDS = 200;
const TEXT = 'Name Date of birth City Address';
const OFFICE_PROFILE = {
  full_name: 'Ada Lovelace',
  date_of_birth: '12/10/1815',
  nationality: 'British',
  passport_no: '007',
  phone: '+44 20 7946 0000',
  address: "12 St James's Square, London",
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One operation on one path, with the ticker running: the operation's time and the longest block of the thread.
const watched = (app, where, kind, payload) =>
  app.evaluate(
    async (where, kind, payload) => {
      const { enginesOn } = await window.veltraneScreens();
      const engines = enginesOn(where);
      // Decoded once per document, so that no garbage of the decoding is left for a later round to collect.
      window.benchBytes ??= new Map();
      if (payload.b64 !== undefined && !window.benchBytes.has(kind)) {
        window.benchBytes.set(kind, Uint8Array.from(atob(payload.b64), (c) => c.charCodeAt(0)));
      }
      const bytes = window.benchBytes.get(kind) ?? null;
      const values = new Map(Object.entries(payload.values ?? {}));
      const run = {
        pdf: async () => {
          const r = await engines.fillPdfForm(bytes, values);
          if (r.filled !== payload.expect) throw new Error(`filled ${r.filled}, not ${payload.expect}`);
        },
        docx: async () => {
          const r = await engines.fillOfficeForm(bytes, 'docx', values);
          if (r.filled !== payload.expect) throw new Error(`filled ${r.filled}, not ${payload.expect}`);
        },
        translate: async () => {
          const out = await engines.translateText(payload.text, 'en', 'hi', () => {});
          if (out === '') throw new Error('no translation');
        },
        idle: () => new Promise((resolve) => setTimeout(resolve, payload.ms)),
      }[kind];
      // The ticker: a message to itself each turn, so nothing clamps it; a gap between two turns is at least the
      // longest task that ran between them.
      let longest = 0;
      let last = performance.now();
      let ticking = true;
      const { port1, port2 } = new MessageChannel();
      port1.onmessage = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (ticking) port2.postMessage(0);
      };
      port2.postMessage(0);
      await new Promise((resolve) => setTimeout(resolve, 50));
      longest = 0;
      last = performance.now();
      const start = performance.now();
      await run();
      const ms = performance.now() - start;
      // The answer's last turn counts too.
      await new Promise((resolve) => setTimeout(resolve, 20));
      ticking = false;
      port1.close();
      return { ms, longest };
    },
    where,
    kind,
    payload,
  );

const bench = await benchWindow('engine-worker');
let app;
try {
  const dir = path.join(bench.sandbox.root, 'fixtures');
  fs.mkdirSync(dir);
  const pdf = fs.readFileSync(pdfFixtures(dir, 'many-fields')['many-fields']).toString('base64');
  const docx = fs.readFileSync(officeFixtures(dir, 'bench-5mib.docx')['bench-5mib.docx']);
  const models = path.join(bench.sandbox.dirs.data, 'com.orvanta.app', 'models', 'translation');
  makeModels(models);
  app = await bench.start({ scriptTimeoutMs: 600000 });

  const cases = [
    ['a 200-field PDF fill', 'pdf', { b64: pdf, expect: FIELDS, values: Object.fromEntries(Array.from({ length: FIELDS }, (_, i) => [`question_${i + 1}`, `Answer number ${i + 1}`])) }],
    [`a ${(docx.length / 2 ** 20).toFixed(1)} MiB Word fill`, 'docx', { b64: docx.toString('base64'), expect: 6, values: OFFICE_PROFILE }],
    ['a translation call', 'translate', { text: TEXT }],
  ];

  const idle = [];
  for (let round = 0; round < ROUNDS; ++round) idle.push((await watched(app, 'window', 'idle', { ms: 1000 })).longest);
  console.log(`longest task on the window's thread (median of ${ROUNDS} rounds; worst in brackets); idle window ${median(idle).toFixed(0)} ms [${Math.max(...idle).toFixed(0)}]`);

  let over = false;
  for (const [name, kind, payload] of cases) {
    // The worker's rounds first: the window's own rounds leave garbage whose collection would fall into the next
    // rounds. The first call of each path loads its chunks (and for translation the model): shown apart.
    const first = {};
    const rounds = { window: [], worker: [] };
    for (const where of ['worker', 'window']) {
      first[where] = await watched(app, where, kind, payload);
      for (let round = 0; round < ROUNDS; ++round) rounds[where].push(await watched(app, where, kind, payload));
    }
    const line = (where) => {
      const blocks = rounds[where].map((r) => r.longest);
      return `${median(blocks).toFixed(0).padStart(5)} ms [${Math.max(...blocks).toFixed(0).padStart(4)}], first call ${first[where].longest.toFixed(0).padStart(5)} ms; the call itself ${median(rounds[where].map((r) => r.ms)).toFixed(0)} ms`;
    };
    console.log(`${name}`);
    console.log(`  before, on the window's thread  ${line('window')}`);
    console.log(`  after, in the engine worker     ${line('worker')}`);
    const worst = Math.max(...rounds.worker.map((r) => r.longest));
    if (worst > GOAL_MS) over = true;
    console.log(`  goal: no task over ${GOAL_MS} ms with the worker: ${worst <= GOAL_MS ? 'met' : 'NOT met'}`);
  }
  if (over) process.exitCode = 1;
} finally {
  await app?.stop();
  bench.remove();
}
