// What a brought file or address is, and the names its results are saved under.

/** Word and Excel files by their name's ending; the binary formats are told apart to refuse them. */
export type OfficeName = 'legacy' | 'docx' | 'xlsx';

export function officeNameKind(name: string): OfficeName | null {
  const lower = name.toLowerCase();
  if (lower.endsWith('.doc') || lower.endsWith('.xls')) return 'legacy';
  if (lower.endsWith('.docx')) return 'docx';
  if (lower.endsWith('.xlsx')) return 'xlsx';
  return null;
}

export function isImageFile(type: string, name: string): boolean {
  return type.startsWith('image/') || /\.(png|jpe?g)$/i.test(name);
}

export type DownloadKind = 'pdf' | 'png' | 'jpeg';

/** A downloaded file by its first bytes only: a server's type header or the address's ending proves nothing. */
export function downloadKind(bytes: Uint8Array): DownloadKind | null {
  if (bytes[0] === 0x25 && bytes[1] === 0x50 && bytes[2] === 0x44 && bytes[3] === 0x46) return 'pdf';
  if (bytes[0] === 0x89 && bytes[1] === 0x50) return 'png';
  if (bytes[0] === 0xff && bytes[1] === 0xd8) return 'jpeg';
  return null;
}

/** A form's name from its address: the path's last non-empty segment, else the host, else the text itself. */
export function nameFromAddress(address: string): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return address;
  }
  const segments = url.pathname.split('/').filter((s) => s !== '');
  return segments.at(-1) ?? url.hostname;
}

/** The signed copy's name: "-signed" goes before the extension, so w4.pdf becomes w4-signed.pdf. */
export function signedName(formName: string): string {
  const name = formName !== '' ? formName : 'form';
  const dot = name.lastIndexOf('.');
  const slash = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  if (dot <= slash + 1) return `${name}-signed`;
  return `${name.slice(0, dot)}-signed${name.slice(dot)}`;
}

/** A picture brought as a form is saved as a PDF: scan.jpg becomes scan.pdf, not scan.jpg.pdf. */
export function imageFormName(name: string): string {
  const stem = name.replace(/\.(png|jpe?g)$/i, '');
  return stem === name ? name : `${stem}.pdf`;
}
