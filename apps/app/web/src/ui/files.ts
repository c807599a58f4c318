// Getting bytes to the person: the Desktop through the backend, else a download the web view saves.
import { byteArray, type Call } from './commands';
import { plainError } from './plain-error';

/** Offers bytes as a download; the object URL is released a second later, after the web view took it. */
export function offerDownload(bytes: Uint8Array, name: string, type: string): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** The download name of a PDF: the name itself when it ends ".pdf" in any case, else with ".pdf" added. */
export function pdfDownloadName(name: string): string {
  return /\.pdf$/i.test(name) ? name : `${name}.pdf`;
}

/** Where a saved file went: the folder and name the backend wrote, or the download the web view was handed. */
export type SavedTo = { path: string } | { downloaded: string };

export function savedPlace(saved: SavedTo): string {
  if ('downloaded' in saved)
    return `downloaded to your Downloads folder as ${saved.downloaded} (numbered if that name was taken)`;
  const cut = Math.max(saved.path.lastIndexOf('/'), saved.path.lastIndexOf('\\'));
  const folder = saved.path.slice(0, Math.max(cut, 0));
  const name = saved.path.slice(cut + 1);
  const folderName = folder.slice(Math.max(folder.lastIndexOf('/'), folder.lastIndexOf('\\')) + 1);
  return folderName === 'Desktop' ? `saved to your Desktop as ${name}` : `saved as ${saved.path}`;
}

const desktopFallback = (error: string): string =>
  `Couldn’t save to your Desktop (${error}) — saved to your Downloads folder instead.`;

export interface SaveOutcome {
  saved: SavedTo;
  /** The error line's text when the Desktop save failed and a download was offered instead. */
  fallback: string | null;
}

/** Saves a PDF to the Desktop; when that fails, offers it as a download and says so. */
export async function saveToDesktopOrDownload(
  call: Call,
  bytes: Uint8Array,
  name: string,
  download: (bytes: Uint8Array, name: string, type: string) => void = offerDownload,
): Promise<SaveOutcome> {
  try {
    const path = await call('save_to_desktop', { bytes: byteArray(bytes), filename: name });
    return { saved: { path }, fallback: null };
  } catch (err) {
    const downloaded = pdfDownloadName(name);
    download(bytes, downloaded, 'application/pdf');
    return { saved: { downloaded }, fallback: desktopFallback(plainError(err)) };
  }
}

/** The last segment of a path, after the last "\" or "/". */
export function lastSegment(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '');
    reader.onerror = () => reject(reader.error ?? new Error('the file could not be read'));
    reader.readAsDataURL(file);
  });
}
