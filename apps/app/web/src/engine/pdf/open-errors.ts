// What a person is told when a document cannot be opened. The library's own words go to the log only.
export const NOT_A_PDF_ERROR = "This file is not a PDF, so it can't be opened here. Choose the form's PDF file.";
export const DAMAGED_PDF_ERROR = "This PDF is damaged, so it can't be opened here. Try a fresh copy of the form.";
export const PASSWORD_ERROR = "This PDF is protected with a password, so it can't be filled here.";
export const UNREADABLE_IMAGE_ERROR =
  "This image can't be read, so it can't be filled here. Choose a PNG or JPEG file.";

/** Logs what the library said and gives the plain sentence in its place. */
export function plainError(sentence: string, cause: unknown): Error {
  console.warn(`${sentence} (${cause instanceof Error ? cause.message : String(cause)})`);
  return new Error(sentence);
}

// Readers look for the header within the first kilobyte.
const HEADER = [0x25, 0x50, 0x44, 0x46, 0x2d]; // "%PDF-"
const HEADER_WINDOW = 1024;

/** Whether the bytes begin, within their first kilobyte, as a PDF does. */
export function hasPdfHeader(bytes: Uint8Array): boolean {
  const end = Math.min(bytes.length, HEADER_WINDOW) - HEADER.length;
  for (let i = 0; i <= end; i++) {
    if (HEADER.every((b, j) => bytes[i + j] === b)) return true;
  }
  return false;
}
