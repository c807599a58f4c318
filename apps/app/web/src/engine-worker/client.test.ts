import { afterEach, describe, expect, test, vi } from 'vitest';

import { notoFont } from '../../test-fixtures/noto-fonts.mjs';
import { fixture, pdftotext, pypdfFields } from '../engine/testing/fixtures';
import type { InvokeArgs } from '../ipc';
import { EngineClient, type CommandChannel, type EngineWorker } from './client';
import { type EngineModules, handlersAskingWindow } from './handlers';
import type { EngineHandlers, FromWorker, ToWorker } from './messages';
import { type AskWindow, serveEngine, type WindowPort } from './serve';

// Fixtures are written and results read by outside programs (python, poppler): slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

const modules: EngineModules = {
  pdf: () => import('../engine/pdf'),
  office: () => import('../engine/office'),
  translate: () => import('../engine/translate'),
};

// A worker whose other end is served in this process over a real message channel, so that everything crosses
// as it does between threads: cloned, or handed over and gone from the sender.
const open: MessagePort[] = [];
afterEach(() => {
  for (const port of open.splice(0)) port.close();
});

function channelWorker(makeHandlers: (ask: AskWindow) => EngineHandlers) {
  const { port1, port2 } = new MessageChannel();
  open.push(port1);
  serveEngine(port2 as unknown as WindowPort, makeHandlers);
  const sent: Array<{ message: ToWorker; transfer: Transferable[] }> = [];
  const worker: EngineWorker = {
    postMessage(message, transfer) {
      sent.push({ message, transfer });
      port1.postMessage(message, transfer);
    },
    set onmessage(handler: ((event: MessageEvent<FromWorker>) => void) | null) {
      port1.onmessage = handler as (event: MessageEvent) => void;
    },
    get onmessage() {
      return null;
    },
    onerror: null,
    onmessageerror: null,
    terminate: () => port1.close(),
  };
  return { worker, sent };
}

const scriptFonts: CommandChannel = async (command: string, args: InvokeArgs) => {
  if (command !== 'script_font') throw `no answer for ${command}`;
  const bytes = notoFont((args as { name: string }).name);
  if (bytes === undefined) throw 'not found';
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
};

// Operations that stand in for the engine where a test is about the messages themselves.
function standIns(overrides: Partial<EngineHandlers>): EngineHandlers {
  const never = () => Promise.reject(new Error('not used here'));
  return {
    fillPdfForm: never,
    listFormFields: never,
    applyFieldEdits: never,
    makeFillable: never,
    imageToPdf: never,
    makeDemoFlatPdf: never,
    fillOfficeForm: never,
    officeToPdf: never,
    translateText: never,
    ...overrides,
  };
}

describe('operations in the worker', () => {
  test('a fill and an edit in script letters come back whole, the fonts asked of the window, the caller keeping its bytes', async () => {
    const asked: string[] = [];
    const channel: CommandChannel = async (command, args) => {
      asked.push(`${command} ${(args as { name: string }).name}`);
      return scriptFonts(command, args);
    };
    const { worker } = channelWorker((ask) => handlersAskingWindow(modules, ask));
    const client = new EngineClient(() => worker, standIns({}), channel);
    const form = fixture('acroform');

    const filled = await client.run('fillPdfForm', [form, new Map([['full_name', 'राजेश कुमार']])]);
    const edited = await client.run('applyFieldEdits', [filled.data, new Map([['nationality', 'Иван']])]);

    expect(form.byteLength).toBeGreaterThan(1000);
    expect(filled.filled).toBe(1);
    expect(filled.fields?.find((f) => f.name === 'full_name')?.value).toBe('राजेश कुमार');
    expect(edited.unencodable).toEqual([]);
    expect(pypdfFields(edited.data)).toMatchObject({ full_name: 'राजेश कुमार', nationality: 'Иван' });
    expect(pdftotext(edited.data).replace(/\s+/g, '')).toContain('राजेशकुमार');
    expect(asked).toEqual(['script_font NotoSansDevanagari-Regular.ttf', 'script_font NotoSans-Regular.ttf']);
    expect(client.use).toEqual({ worker: 2, window: 0 });
  });

  test('documents go over as copies handed over whole, so no second copy is made on the way', async () => {
    const { worker, sent } = channelWorker(() => standIns({ listFormFields: async () => [] }));
    const client = new EngineClient(() => worker, standIns({}), scriptFonts);
    const bytes = new Uint8Array([1, 2, 3, 4]);
    await client.run('listFormFields', [bytes.subarray(1, 3)]);
    expect(sent).toHaveLength(1);
    const { message, transfer } = sent[0] ?? { message: null, transfer: [] };
    expect(message?.kind === 'run' && message.args).toEqual([expect.any(ArrayBuffer)]);
    expect(transfer).toHaveLength(1);
    // handed over: gone from the window's side, which still holds its own bytes
    expect((transfer[0] as ArrayBuffer).byteLength).toBe(0);
    expect([...bytes]).toEqual([1, 2, 3, 4]);
  });

  test('status lines reach the caller in order, before the answer', async () => {
    const { worker } = channelWorker(() =>
      standIns({
        translateText: async ([text], status) => {
          status('loading translation model…');
          status('translating');
          return `«${text}»`;
        },
      }),
    );
    const client = new EngineClient(() => worker, standIns({}), scriptFonts);
    const seen: string[] = [];
    const out = await client.run('translateText', ['Name', 'en', 'hi'], (text) => seen.push(text));
    seen.push(out);
    expect(seen).toEqual(['loading translation model…', 'translating', '«Name»']);
  });

  const failures: Array<[string, () => unknown, (err: unknown) => void]> = [
    [
      'a rejection text stays the same text',
      () => 'the PDF needs a password to open',
      (err) => expect(err).toBe('the PDF needs a password to open'),
    ],
    [
      'an engine error keeps its message and code',
      () => Object.assign(new Error('no translation path en→xx'), { code: 'no-translation-path' }),
      (err) => expect(err).toMatchObject({ message: 'no translation path en→xx', code: 'no-translation-path' }),
    ],
    [
      'a broken step stays a TypeError, which the page shows as a plain sentence',
      () => new TypeError('undefined is not an object'),
      (err) => expect(err instanceof TypeError && err.message).toBe('undefined is not an object'),
    ],
  ];
  test.each(failures)('%s', async (_what, failure, check) => {
    const { worker } = channelWorker(() => standIns({ makeDemoFlatPdf: () => Promise.reject(failure()) }));
    const client = new EngineClient(() => worker, standIns({}), scriptFonts);
    const err: unknown = await client.run('makeDemoFlatPdf', []).then(
      () => 'no failure',
      (e: unknown) => e,
    );
    check(err);
  });

  test('the window calls only the commands the engine needs; any other is refused to the worker', async () => {
    const called: string[] = [];
    const { worker } = channelWorker((ask) =>
      standIns({
        translateText: async () => {
          const refused = await ask('export_vault' as 'script_font', { profileId: 'p1', passphrase: 'x' }).then(
            () => 'answered',
            (err: unknown) => (err instanceof Error ? err.message : String(err)),
          );
          return refused;
        },
      }),
    );
    const client = new EngineClient(
      () => worker,
      standIns({}),
      async (command) => called.push(command),
    );
    expect(await client.run('translateText', ['a', 'en', 'hi'])).toBe('the engine does not call export_vault');
    expect(called).toEqual([]);
  });
});

describe('the window thread as the fallback', () => {
  const onWindow = () => {
    const ran: string[] = [];
    const here = standIns({
      listFormFields: async () => {
        ran.push('listFormFields');
        return [{ name: 'a', label: 'A', kind: 'text', value: '' }];
      },
    });
    return { ran, here };
  };

  test('a worker that cannot be made leaves every operation to the window, and is not tried again', async () => {
    const { ran, here } = onWindow();
    let spawned = 0;
    const client = new EngineClient(
      () => {
        spawned++;
        throw new ReferenceError('Worker is not defined');
      },
      here,
      scriptFonts,
    );
    await client.run('listFormFields', [new Uint8Array([1])]);
    await client.run('listFormFields', [new Uint8Array([1])]);
    expect([ran, spawned, client.use]).toEqual([['listFormFields', 'listFormFields'], 1, { worker: 0, window: 2 }]);
  });

  test('a worker whose script does not load leaves the operation to the window', async () => {
    const { ran, here } = onWindow();
    const broken: EngineWorker = {
      postMessage: () => {},
      onmessage: null,
      onerror: null,
      onmessageerror: null,
      terminate: () => {},
    };
    const client = new EngineClient(() => broken, here, scriptFonts);
    const listed = client.run('listFormFields', [new Uint8Array([1])]);
    await Promise.resolve();
    broken.onerror?.(new Event('error') as ErrorEvent);
    expect(await listed).toEqual([{ name: 'a', label: 'A', kind: 'text', value: '' }]);
    expect([ran, client.use]).toEqual([['listFormFields'], { worker: 0, window: 1 }]);
  });

  test("an operation under way when the worker stops runs again on the window, with the caller's own bytes", async () => {
    const seen: number[][] = [];
    const here = standIns({
      listFormFields: async ([bytes]) => {
        seen.push([...new Uint8Array(bytes)]);
        return [];
      },
    });
    let terminated = false;
    const stopping: EngineWorker = {
      postMessage: (message) => {
        // ready at once; the operation sent then never answered, as when the worker dies under it
        if (message.kind === 'run') queueMicrotask(() => stopping.onerror?.(new Event('error') as ErrorEvent));
      },
      onmessage: null,
      onerror: null,
      onmessageerror: null,
      terminate: () => {
        terminated = true;
      },
    };
    const client = new EngineClient(() => stopping, here, scriptFonts);
    const started = client.run('listFormFields', [new Uint8Array([5, 6])]);
    await Promise.resolve();
    stopping.onmessage?.(new MessageEvent('message', { data: { kind: 'ready' } }));
    await started;
    expect([seen, terminated, client.use]).toEqual([[[5, 6]], true, { worker: 0, window: 1 }]);
  });
});
