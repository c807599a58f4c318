/** Offers the bytes as a PDF download under `name`. */
export function downloadPdf(bytes: ArrayBuffer | Uint8Array, name: string): void {
  const blob = new Blob([bytes instanceof Uint8Array ? bytes.slice() : bytes], { type: 'application/pdf' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The URL is kept: revoking it at once can cancel the download before the web view has read it.
}
