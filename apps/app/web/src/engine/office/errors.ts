export type OfficeErrorCode = 'not-word' | 'not-excel' | 'zip' | 'zip-limit' | 'xml';

/** A refused Office file; the message is the text the user sees. */
export class OfficeError extends Error {
  override name = 'OfficeError';
  constructor(
    readonly code: OfficeErrorCode,
    message: string,
  ) {
    super(message);
  }
}
