// The window's side of the engine messages: sends each operation to the engine worker, passes its status lines to
// the caller, calls the commands the worker asks for, and runs the operation on the window's thread where no
// worker can start or the worker has stopped.
import type { InvokeArgs } from '../ipc';
import type {
  ArgsOfOp,
  EngineHandlers,
  FromWorker,
  Op,
  ResultOfOp,
  RunRequest,
  ToWorker,
  WorkerCommand,
} from './messages';
import { buffersIn, dispatch, fromWire, isWorkerCommand, toWire } from './messages';

/** What the client needs of a worker; `Worker` itself, or a stand-in in the tests. */
export interface EngineWorker {
  postMessage(message: ToWorker, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<FromWorker>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
  terminate(): void;
}

/** Calls a backend command, as the window's ipc does. */
export type CommandChannel = (command: string, args: InvokeArgs) => Promise<unknown>;

/** How many operations ran where. */
export interface EngineUse {
  worker: number;
  window: number;
}

interface Pending {
  status: (text: string) => void;
  done: (result: ResultOfOp<Op>) => void;
  failed: (err: unknown) => void;
  /** Runs the operation again on the window's thread. */
  again: () => void;
}

// A document crosses as a copy of its own, handed over: the caller keeps its bytes, and only one copy is made.
function travelling<A extends readonly unknown[]>(args: A): A {
  const copied = args.map((arg) =>
    arg instanceof Uint8Array ? arg.slice().buffer : arg instanceof ArrayBuffer ? arg.slice(0) : arg,
  );
  return copied as unknown as A;
}

export class EngineClient {
  private worker: EngineWorker | null = null;
  private ready: Promise<boolean> | null = null;
  private usable = true;
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  readonly use: EngineUse = { worker: 0, window: 0 };

  constructor(
    private readonly spawn: () => EngineWorker,
    private readonly here: EngineHandlers,
    private readonly channel: CommandChannel,
  ) {}

  /** Runs `op` in the worker while one works, else on the window's thread. */
  async run<K extends Op>(op: K, args: ArgsOfOp<K>, status: (text: string) => void = () => {}): Promise<ResultOfOp<K>> {
    if (this.usable && (await this.started())) {
      return new Promise<ResultOfOp<K>>((resolve, reject) => {
        const id = this.nextId++;
        this.pending.set(id, {
          status,
          // The worker answers each operation with that operation's result.
          done: (result) => resolve(result as ResultOfOp<K>),
          failed: reject,
          again: () => void this.runHere(op, args, status).then(resolve, reject),
        });
        const sent = travelling(args);
        // `op` and its arguments belong together, which the union of requests cannot see through a type parameter.
        const request = { kind: 'run', id, op, args: sent } as RunRequest;
        this.worker?.postMessage(request, buffersIn(sent));
      });
    }
    return this.runHere(op, args, status);
  }

  private runHere<K extends Op>(op: K, args: ArgsOfOp<K>, status: (text: string) => void): Promise<ResultOfOp<K>> {
    this.use.window++;
    return dispatch(this.here, op, args, status);
  }

  /** Starts the worker on first need; false when it cannot start. */
  private started(): Promise<boolean> {
    this.ready ??= new Promise<boolean>((resolve) => {
      let worker: EngineWorker;
      try {
        worker = this.spawn();
      } catch {
        this.usable = false;
        resolve(false);
        return;
      }
      this.worker = worker;
      worker.onmessage = ({ data }) => {
        if (data.kind === 'ready') resolve(true);
        else this.receive(data);
      };
      // A worker whose script cannot load, or that stops, leaves everything to the window: what it was running
      // runs again there.
      const stopped = () => {
        resolve(false);
        this.stop();
      };
      worker.onerror = stopped;
      worker.onmessageerror = stopped;
    });
    return this.ready;
  }

  private receive(message: Exclude<FromWorker, { kind: 'ready' }>): void {
    if (message.kind === 'command') {
      void this.answer(message.id, message.command, message.args);
      return;
    }
    const entry = this.pending.get(message.id);
    if (entry === undefined) return;
    if (message.kind === 'status') {
      entry.status(message.text);
      return;
    }
    this.pending.delete(message.id);
    if (message.kind === 'done') {
      this.use.worker++;
      entry.done(message.result);
    } else entry.failed(fromWire(message.error));
  }

  private async answer(id: number, command: WorkerCommand, args: InvokeArgs): Promise<void> {
    try {
      if (!isWorkerCommand(command)) throw new Error(`the engine does not call ${String(command)}`);
      const value = await this.channel(command, args);
      this.worker?.postMessage({ kind: 'answer', id, ok: true, value }, buffersIn(value));
    } catch (err) {
      this.worker?.postMessage({ kind: 'answer', id, ok: false, error: toWire(err) }, []);
    }
  }

  private stop(): void {
    this.usable = false;
    this.worker?.terminate();
    this.worker = null;
    const left = [...this.pending.values()];
    this.pending.clear();
    for (const entry of left) entry.again();
  }
}
