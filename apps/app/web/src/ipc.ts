// The one place the web interface talks to the backend: a command call is a POST to the frame's ipc origin.
import { errorText } from './error-text';
import { IPC_ORIGIN } from './origins';

/** A command's arguments: one JSON object with camelCase keys, or raw bytes sent as they are. */
export type InvokeArgs = Readonly<Record<string, unknown>> | Uint8Array | ArrayBuffer;

const OCTET_STREAM = 'application/octet-stream';

/**
 * Calls the backend command `name`.
 * Resolves with the answer's JSON value, or with an ArrayBuffer when the command answers raw bytes.
 * Rejects with the error text as a plain string, so callers show it exactly as the backend wrote it.
 */
export async function invoke<T = unknown>(name: string, args: InvokeArgs = {}): Promise<T> {
  let response: Response;
  try {
    response = await fetch(`${IPC_ORIGIN}/${encodeURIComponent(name)}`, requestFor(args));
  } catch (err) {
    throw errorText(err);
  }
  try {
    if (!response.ok) {
      throw await rejectionText(response);
    }
    if (isOctetStream(response.headers.get('Content-Type'))) {
      return (await response.arrayBuffer()) as T;
    }
    return parseAnswer(name, await response.text()) as T;
  } catch (err) {
    throw errorText(err);
  }
}

function requestFor(args: InvokeArgs): RequestInit {
  if (args instanceof ArrayBuffer || args instanceof Uint8Array) {
    // A view may cover only part of its buffer: send a copy of exactly its bytes.
    const body = args instanceof ArrayBuffer ? args : new Uint8Array(args).buffer;
    return { method: 'POST', headers: { 'Content-Type': OCTET_STREAM }, body };
  }
  return { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args) };
}

function parseAnswer(name: string, text: string): unknown {
  // A command without a result may answer an empty body.
  if (text === '') {
    return null;
  }
  try {
    return JSON.parse(text);
  } catch {
    throw `the answer of ${name} is not JSON`;
  }
}

function isOctetStream(contentType: string | null): boolean {
  return (contentType ?? '').split(';', 1)[0]?.trim().toLowerCase() === OCTET_STREAM;
}

// A rejected command answers 400 with its error text as a JSON string; anything else is passed on as it came.
async function rejectionText(response: Response): Promise<string> {
  const body = await response.text();
  try {
    const parsed: unknown = JSON.parse(body);
    if (typeof parsed === 'string') {
      return parsed;
    }
  } catch {
    // not JSON: the body itself is the text
  }
  return body.trim() !== '' ? body : `the command failed with HTTP status ${response.status}`;
}
