// What every forms flow shares: the environment it runs in, the status and busy lines, the one-at-a-time lock,
// and the check that the profile an operation began for is still the one worked on.
import type { Dispatch } from 'react';
import type {
  DetectedFieldInput,
  FillableResult,
  FormFieldInfo,
  ListedFillResult,
  PdfBytes,
  RefusedEdit,
} from '../../engine/pdf';
import type { Call, DataPoint } from '../commands';
import { plainError } from '../plain-error';
import type { FormsAction, FormsPatch, FormsState } from './state';

/** The engine operations the screen uses; the heavy ones are loaded on first need. */
export interface Engines {
  /** With the filled form's fields where the engine read them from the filled document. */
  fillPdfForm(bytes: PdfBytes, values: ReadonlyMap<string, string>): Promise<ListedFillResult>;
  listFormFields(bytes: PdfBytes): Promise<FormFieldInfo[]>;
  /** The bytes carry the values that could not be drawn. */
  applyFieldEdits(
    bytes: PdfBytes,
    edits: ReadonlyMap<string, string>,
  ): Promise<
    Uint8Array & { unencodable?: readonly { field: string; value: string }[]; refused?: readonly RefusedEdit[] }
  >;
  makeFillable(
    bytes: PdfBytes,
    fields: readonly DetectedFieldInput[],
    values: ReadonlyMap<string, string>,
  ): Promise<FillableResult>;
  imageToPdf(bytes: PdfBytes, type: string): Promise<Uint8Array>;
  makeDemoFlatPdf(): Promise<Uint8Array>;
  detectFieldsByOcr(
    bytes: PdfBytes,
    status: (text: string) => void,
    language: string,
  ): Promise<{ fields: DetectedFieldInput[]; note: string; fallback?: string }>;
  fillOfficeForm(
    bytes: Uint8Array,
    kind: 'docx' | 'xlsx',
    values: ReadonlyMap<string, string>,
  ): Promise<{ created: number; filled: number; data: Uint8Array; fields: { name: string; value: string | null }[] }>;
  officeToPdf(bytes: Uint8Array, kind: 'docx' | 'xlsx'): Promise<Uint8Array>;
  translateText(text: string, from: string, to: string, status: (text: string) => void): Promise<string>;
}

/** What the screen takes from the shell, read afresh at every step. */
export interface ShellLink {
  profileId: string | null;
  /** Changes whenever the screens' work passes to another profile (another chosen, the chosen one removed). */
  workSerial: number;
  dataPoints: DataPoint[];
  fillLanguage: string;
  fillLanguageName: string;
  loadDataPoints: (id: string) => Promise<void>;
  refreshSavedForms: (id: string) => Promise<void>;
  showError: (text: string) => void;
  setSavedPath: (path: string) => void;
  setPastStatus: (text: string) => void;
}

export interface FormsEnv {
  call: Call;
  engines: Engines;
  state: () => FormsState;
  dispatch: Dispatch<FormsAction>;
  shell: () => ShellLink;
  download: (bytes: Uint8Array, name: string, type: string) => void;
}

// A step of an operation whose profile changed under it: the rest of the operation is dropped, quietly.
export class Abandoned {}

export interface Run {
  /** The profile the operation began for; its results go there or nowhere. */
  profileId: string | null;
  /** Throws when the screens' work has passed to another profile since the operation began. */
  check: () => void;
}

export function makeKit(env: FormsEnv) {
  const { engines, dispatch } = env;
  const set = (patch: FormsPatch) => dispatch({ type: 'set', patch });
  const status = (text: string) => set({ status: text });
  const busyLine = (text: string) => set({ busy: text });
  const fail = (err: unknown) => env.shell().showError(plainError(err));
  const values = () => new Map(env.shell().dataPoints.map((p) => [p.key, p.value] as const));

  // One document operation at a time: a second click while one runs does nothing, so a double click stores one
  // version and writes one file. The lock is here, not in the rendered state, which a fast second click can beat.
  let running = false;

  const exclusive =
    <A extends unknown[]>(what: (...args: NoInfer<A>) => string, op: (run: Run, ...args: A) => Promise<void>) =>
    async (...args: A): Promise<void> => {
      if (running) return;
      running = true;
      const shell = env.shell();
      const serial = shell.workSerial;
      const run: Run = {
        profileId: shell.profileId,
        check: () => {
          if (env.shell().workSerial !== serial) throw new Abandoned();
        },
      };
      busyLine(what(...args));
      try {
        await op(run, ...args);
      } catch (err) {
        if (!(err instanceof Abandoned)) fail(err);
      } finally {
        running = false;
        busyLine('');
      }
    };

  // The preview follows the current document on its own whenever it is on screen, so no step waits for a
  // drawing that the review would hide at once, and a page that cannot be drawn never stops a fill.
  const showDocument = (bytes: Uint8Array | null, name: string) => dispatch({ type: 'document', doc: bytes, name });

  // Unreadable fields empty the review and leave the rest as it was.
  const reviewOf = async (bytes: Uint8Array, name: string): Promise<FormsAction> => {
    try {
      return { type: 'review', fields: await engines.listFormFields(bytes), name };
    } catch {
      return { type: 'reviewUnreadable' };
    }
  };

  return { env, set, status, busyLine, fail, values, exclusive, showDocument, reviewOf };
}

export type Kit = ReturnType<typeof makeKit>;
