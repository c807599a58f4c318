// Document bytes as the engine's callers hold them.
export type PdfBytes = ArrayBuffer | Uint8Array;

/** A copy of exactly the bytes (a view may cover only part of its buffer). */
export function copyBytes(bytes: PdfBytes): Uint8Array {
  return bytes instanceof ArrayBuffer ? new Uint8Array(bytes.slice(0)) : bytes.slice();
}
