// One recogniser per Tesseract language, created on first use and kept for the life of the page. The
// creation itself is passed in, so the order of the data sources and the cache rules are plain logic.

/** Where a language's data is read from: a folder holding `<code>.traineddata.gz`. */
export interface DataSource {
  langPath: string;
  /** Shown before this source is tried; the first source's status is shown by the caller. */
  status?: string;
}

export type CreateRecogniser<W> = (code: string, langPath: string) => Promise<W>;
export type Status = (text: string) => void;

export const preparingStatus = (code: string): string => `Preparing on-device OCR for '${code}'…`;
export const downloadingStatus = (code: string): string =>
  `Downloading the '${code}' OCR model once — it is then kept on your device…`;
export const englishInsteadNote = (code: string): string =>
  `The '${code}' OCR model is neither on this device nor downloadable now — read in English (built in) instead.`;

/** The code whose data is built in, and that every other language falls back to. */
export const BUILT_IN_CODE = 'eng';

/** A recogniser, and the note to show when it is not the one asked for. */
export interface Reading<W> {
  worker: W;
  /** The Tesseract code the recogniser reads. */
  code: string;
  /** Set when the language asked for could not be had and English reads instead. */
  note?: string;
}

/**
 * The sources of a language's data, in the order they are tried: English from the embedded folder; any other
 * language from the model folder, then the remote folder when the build has one.
 */
export function dataSources(
  code: string,
  folders: { embedded: string; models: string; remote: string | undefined },
): DataSource[] {
  if (code === BUILT_IN_CODE) return [{ langPath: folders.embedded }];
  const sources: DataSource[] = [{ langPath: folders.models }];
  if (folders.remote) sources.push({ langPath: folders.remote, status: downloadingStatus(code) });
  return sources;
}

/**
 * `text` with the remote folder's address cut down to its origin and the folder's last part: the address carries
 * an access token, which has no place in an error shown to the user.
 */
export function withoutRemoteToken(text: string, remoteFolder: string | undefined): string {
  if (!remoteFolder) return text;
  let shown = remoteFolder;
  try {
    shown = `${new URL(remoteFolder).origin}/…/o/tesseract`;
  } catch {
    shown = '(the remote OCR data folder)';
  }
  return text.split(remoteFolder).join(shown);
}

export class RecogniserCache<W> {
  readonly #ready = new Map<string, Promise<W>>();

  constructor(
    private readonly create: CreateRecogniser<W>,
    private readonly sourcesOf: (code: string) => DataSource[],
  ) {}

  /**
   * The recogniser of `code`, or, when no source holds that language, the built-in English one with a note that
   * says so (also given to `status`). The failure is not kept: the next call tries the sources again.
   */
  async read(code: string, status?: Status): Promise<Reading<W>> {
    try {
      return { worker: await this.get(code, status), code };
    } catch (error) {
      if (code === BUILT_IN_CODE) throw error;
      const worker = await this.get(BUILT_IN_CODE, status);
      const note = englishInsteadNote(code);
      status?.(note);
      return { worker, code: BUILT_IN_CODE, note };
    }
  }

  /** The recogniser of `code`, shared by every caller; a failed creation is forgotten, so the next call retries. */
  get(code: string, status?: Status): Promise<W> {
    const cached = this.#ready.get(code);
    if (cached) return cached;
    status?.(preparingStatus(code));
    const ready = this.#createFromSources(code, status);
    this.#ready.set(code, ready);
    ready.catch(() => {
      if (this.#ready.get(code) === ready) this.#ready.delete(code);
    });
    return ready;
  }

  has(code: string): boolean {
    return this.#ready.has(code);
  }

  async #createFromSources(code: string, status?: Status): Promise<W> {
    const sources = this.sourcesOf(code);
    let failure: unknown = new Error(`no source of recognition data for '${code}'`);
    for (const source of sources) {
      if (source.status) status?.(source.status);
      try {
        return await this.create(code, source.langPath);
      } catch (error) {
        failure = error;
      }
    }
    throw failure;
  }
}
