// Encodes sign-pad overlays as PNG data URLs away from the window's thread, so that the pages of a document
// are encoded side by side.
import { drawOverlay } from './overlay-draw';
import type { OverlayRequest, OverlayReply } from './overlay-png';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<OverlayRequest>) => void) | null;
  postMessage(reply: OverlayReply): void;
};

function dataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('the PNG could not be read'));
    reader.readAsDataURL(blob);
  });
}

async function encode({ width, height, ink, images }: OverlayRequest): Promise<string> {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('this worker cannot draw');
  drawOverlay(context, {
    width,
    height,
    ink: ink === null ? null : new ImageData(new Uint8ClampedArray(ink), width, height),
    images,
  });
  for (const p of images) p.image.close();
  return dataUrl(await canvas.convertToBlob({ type: 'image/png' }));
}

scope.onmessage = (event) => {
  const { id } = event.data;
  encode(event.data).then(
    (url) => scope.postMessage({ id, url }),
    (err: unknown) => scope.postMessage({ id, error: err instanceof Error ? err.message : String(err) }),
  );
};
