// The messages between the window and the engine worker: each operation's arguments and answer, the status lines
// an operation sends while it runs, and the commands the worker asks the window to call for it.
import type {
  DetectedFieldInput,
  FillableResult,
  FormFieldInfo,
  ListedFillResult,
  PdfBytes,
  RefusedEdit,
} from '../engine/pdf';
import type { InvokeArgs } from '../ipc';
import type { CommandName } from '../ui/commands';

export type OfficeKind = 'docx' | 'xlsx';
export type Values = ReadonlyMap<string, string>;

export interface OfficeFill {
  created: number;
  filled: number;
  data: Uint8Array;
  fields: { name: string; value: string | null }[];
}

/** An edited document with what could not be drawn beside it: a typed array loses its own properties on the way. */
export interface EditedDocument {
  data: Uint8Array;
  unencodable?: readonly { field: string; value: string }[];
  refused?: readonly RefusedEdit[];
}

/**
 * Each operation the worker runs: its arguments and its answer. A document goes to the worker as a buffer of its
 * own, handed over whole; the caller keeps its bytes.
 */
export interface EngineCalls {
  fillPdfForm: { args: [bytes: PdfBytes, values: Values]; result: ListedFillResult };
  listFormFields: { args: [bytes: PdfBytes]; result: FormFieldInfo[] };
  applyFieldEdits: { args: [bytes: PdfBytes, edits: Values]; result: EditedDocument };
  makeFillable: {
    args: [bytes: PdfBytes, fields: readonly DetectedFieldInput[], values: Values];
    result: FillableResult;
  };
  imageToPdf: { args: [bytes: PdfBytes, type: string]; result: Uint8Array };
  makeDemoFlatPdf: { args: []; result: Uint8Array };
  fillOfficeForm: { args: [bytes: PdfBytes, kind: OfficeKind, values: Values]; result: OfficeFill };
  officeToPdf: { args: [bytes: PdfBytes, kind: OfficeKind]; result: Uint8Array };
  translateText: { args: [text: string, from: string, to: string]; result: string };
}

export type Op = keyof EngineCalls;
export type ArgsOfOp<K extends Op> = EngineCalls[K]['args'];
export type ResultOfOp<K extends Op> = EngineCalls[K]['result'];

/** The operations themselves, wherever they run; `status` carries the lines an operation shows while it works. */
export type EngineHandlers = {
  [K in Op]: (args: ArgsOfOp<K>, status: (text: string) => void) => Promise<ResultOfOp<K>>;
};

/** Runs one operation of `handlers`. */
export function dispatch<K extends Op>(
  handlers: EngineHandlers,
  op: K,
  args: ArgsOfOp<K>,
  status: (text: string) => void,
): Promise<ResultOfOp<K>> {
  return handlers[op](args, status);
}

/** The commands the worker may have the window call: the script fonts and the lock of protected PDFs. */
export const WORKER_COMMANDS = ['script_font', 'unlock_pdf', 'relock_pdf'] as const satisfies readonly CommandName[];
export type WorkerCommand = (typeof WORKER_COMMANDS)[number];

export const isWorkerCommand = (command: string): command is WorkerCommand =>
  (WORKER_COMMANDS as readonly string[]).includes(command);

/** A failure as it crosses: a rejection's own text, or an error's class name, message and code. */
export type WireError =
  { kind: 'text'; text: string } | { kind: 'error'; name: string; message: string; code?: string };

export type RunRequest = { [K in Op]: { kind: 'run'; id: number; op: K; args: ArgsOfOp<K> } }[Op];
export type CommandAnswer =
  | { kind: 'answer'; id: number; ok: true; value: unknown }
  | { kind: 'answer'; id: number; ok: false; error: WireError };

/** What the window sends the worker. */
export type ToWorker = RunRequest | CommandAnswer;

/** What the worker sends the window. */
export type FromWorker =
  | { kind: 'ready' }
  | { kind: 'done'; id: number; result: ResultOfOp<Op> }
  | { kind: 'failed'; id: number; error: WireError }
  | { kind: 'status'; id: number; text: string }
  | { kind: 'command'; id: number; command: WorkerCommand; args: InvokeArgs };

/** A failure made ready to cross. */
export function toWire(err: unknown): WireError {
  if (err instanceof Error) {
    const code = 'code' in err && typeof err.code === 'string' ? err.code : undefined;
    return { kind: 'error', name: err.name, message: err.message, ...(code === undefined ? {} : { code }) };
  }
  return { kind: 'text', text: typeof err === 'string' ? err : String(err) };
}

// The script engine's own classes come back as themselves, so that the page still tells a broken step from a
// refusal the engine wrote.
const OWN_CLASSES: Readonly<Record<string, ErrorConstructor>> = {
  TypeError,
  RangeError,
  ReferenceError,
  SyntaxError,
  EvalError,
  URIError,
};

/** The failure as the window throws it: the same text, class name and code as in the worker. */
export function fromWire(wire: WireError): unknown {
  if (wire.kind === 'text') return wire.text;
  const err = new (OWN_CLASSES[wire.name] ?? Error)(wire.message);
  err.name = wire.name;
  return wire.code === undefined ? err : Object.assign(err, { code: wire.code });
}

/** The buffers among an operation's arguments or in its answer (one level down), each once, to hand over. */
export function buffersIn(value: unknown): ArrayBuffer[] {
  const found = new Set<ArrayBuffer>();
  const take = (v: unknown) => {
    if (v instanceof ArrayBuffer) found.add(v);
    else if (ArrayBuffer.isView(v) && v.buffer instanceof ArrayBuffer) found.add(v.buffer);
  };
  take(value);
  if (Array.isArray(value)) value.forEach(take);
  else if (typeof value === 'object' && value !== null && !ArrayBuffer.isView(value))
    Object.values(value).forEach(take);
  return [...found];
}
