// The worker's side of the engine messages: runs each operation it is sent, passes its status lines on, and asks
// the window for the commands the operation needs.
import type { InvokeArgs } from '../ipc';
import type { EngineHandlers, FromWorker, RunRequest, ToWorker, WorkerCommand } from './messages';
import { buffersIn, dispatch, fromWire, toWire } from './messages';

/** The worker's own end of its channel to the window. */
export interface WindowPort {
  postMessage(message: FromWorker, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<ToWorker>) => void) | null;
}

/** Has the window call a command and resolves with its answer, or rejects as the command did. */
export type AskWindow = <T = unknown>(command: WorkerCommand, args: InvokeArgs) => Promise<T>;

/** Serves the operations on `port`; `makeHandlers` gets the way to the window's commands. */
export function serveEngine(port: WindowPort, makeHandlers: (ask: AskWindow) => EngineHandlers): void {
  const asked = new Map<number, { resolve: (value: unknown) => void; reject: (err: unknown) => void }>();
  let nextAsk = 1;
  const ask: AskWindow = <T>(command: WorkerCommand, args: InvokeArgs) =>
    new Promise<T>((resolve, reject) => {
      const id = nextAsk++;
      asked.set(id, { resolve: (value) => resolve(value as T), reject });
      port.postMessage({ kind: 'command', id, command, args }, []);
    });
  const handlers = makeHandlers(ask);

  const run = async (request: RunRequest) => {
    const { id } = request;
    const status = (text: string) => port.postMessage({ kind: 'status', id, text }, []);
    try {
      const result = await dispatch(handlers, request.op, request.args, status);
      // The answer is the worker's own: its buffers are handed over, not copied.
      port.postMessage({ kind: 'done', id, result }, buffersIn(result));
    } catch (err) {
      port.postMessage({ kind: 'failed', id, error: toWire(err) }, []);
    }
  };

  port.onmessage = ({ data }) => {
    if (data.kind === 'run') {
      void run(data);
      return;
    }
    const waiting = asked.get(data.id);
    asked.delete(data.id);
    if (data.ok) waiting?.resolve(data.value);
    else waiting?.reject(fromWire(data.error));
  };
  port.postMessage({ kind: 'ready' }, []);
}
