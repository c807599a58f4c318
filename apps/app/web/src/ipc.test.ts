import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './ipc';

type FetchStub = (input: string, init?: RequestInit) => Promise<Response>;

function stubFetch(impl: FetchStub) {
  const fn = vi.fn(impl);
  vi.stubGlobal('fetch', fn);
  return fn;
}

const bytesAnswer = () =>
  new Response(new Uint8Array([0, 1, 254, 255]), {
    status: 200,
    headers: { 'Content-Type': 'application/octet-stream' },
  });

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('invoke answers', () => {
  const resolved: Array<[string, () => Response, unknown]> = [
    [
      'a JSON answer',
      () =>
        new Response('{"has_passphrase":true,"ids":[1,2]}', {
          status: 200,
          headers: { 'Content-Type': 'application/json' },
        }),
      { has_passphrase: true, ids: [1, 2] },
    ],
    ['a JSON string answer', () => new Response('"Hello, Ada!"', { status: 200 }), 'Hello, Ada!'],
    ['an empty answer', () => new Response('', { status: 200 }), null],
  ];
  it.each(resolved)('resolves %s', async (_label, answer, expected) => {
    stubFetch(async () => answer());
    await expect(invoke('cmd')).resolves.toEqual(expected);
  });

  it.each([['application/octet-stream'], ['Application/Octet-Stream; charset=binary']])(
    'resolves a bytes answer (%s) as an ArrayBuffer',
    async (contentType) => {
      stubFetch(
        async () =>
          new Response(new Uint8Array([0, 1, 254, 255]), { status: 200, headers: { 'Content-Type': contentType } }),
      );
      const answer = await invoke<ArrayBuffer>('download_form', { url: 'https://example.test/f.pdf' });
      expect(answer).toBeInstanceOf(ArrayBuffer);
      expect([...new Uint8Array(answer)]).toEqual([0, 1, 254, 255]);
    },
  );

  const rejected: Array<[string, FetchStub, string]> = [
    [
      'the text of a 400 answer',
      async () => new Response('"locked — unlock the app first"', { status: 400 }),
      'locked — unlock the app first',
    ],
    [
      'a non-JSON error body as it came',
      async () => new Response('internal failure\n', { status: 500 }),
      'internal failure\n',
    ],
    [
      'a 400 body that is JSON but not a string as it came',
      async () => new Response('{"code":7}', { status: 400 }),
      '{"code":7}',
    ],
    [
      'an empty error body with its status',
      async () => new Response('', { status: 404 }),
      'the command failed with HTTP status 404',
    ],
    [
      'a network failure with its message',
      async () => {
        throw new TypeError('Load failed');
      },
      'Load failed',
    ],
    [
      'a 200 answer that is not JSON',
      async () => new Response('<html>', { status: 200 }),
      'the answer of cmd is not JSON',
    ],
  ];
  it.each(rejected)('rejects with %s', async (_label, impl, text) => {
    stubFetch(impl);
    await expect(invoke('cmd')).rejects.toBe(text);
  });
});

describe('invoke requests', () => {
  it('POSTs the arguments as JSON to the command on the ipc origin', async () => {
    const fetchFn = stubFetch(async () => new Response('null', { status: 200 }));
    await invoke('upsert_data_point', { profileId: 'p1', key: 'full_name', value: 'Ada' });
    expect(fetchFn).toHaveBeenCalledTimes(1);
    const [url, init] = fetchFn.mock.calls[0]!;
    expect(url).toBe('ipc://localhost/upsert_data_point');
    expect(init?.method).toBe('POST');
    expect(new Headers(init?.headers).get('Content-Type')).toBe('application/json');
    expect(JSON.parse(String(init?.body))).toEqual({ profileId: 'p1', key: 'full_name', value: 'Ada' });
  });

  it('sends an empty object when a command takes no arguments', async () => {
    const fetchFn = stubFetch(async () => new Response('null', { status: 200 }));
    await invoke('lock_status');
    expect(fetchFn.mock.calls[0]![1]?.body).toBe('{}');
  });

  it('sends exactly the bytes of a view as application/octet-stream', async () => {
    const fetchFn = stubFetch(async () => bytesAnswer());
    const backing = new Uint8Array([9, 1, 2, 3, 9]);
    await invoke('import_bytes', backing.subarray(1, 4));
    const init = fetchFn.mock.calls[0]![1];
    expect(new Headers(init?.headers).get('Content-Type')).toBe('application/octet-stream');
    expect([...new Uint8Array(init?.body as ArrayBuffer)]).toEqual([1, 2, 3]);
  });
});
