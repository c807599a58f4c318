// PNG data URLs of the sign pad's page overlays. Encoding a page-size PNG takes tens of milliseconds, so the
// pages go to a few workers and are encoded side by side; where workers cannot draw, the window encodes them.
import { drawOverlay } from './overlay-draw';
import type { OverlayImage, OverlayPage } from './overlay-draw';

/** A page as sent to a worker: the ink's pixels travel as a buffer of their own, handed over without a copy. */
export interface OverlayRequest {
  id: number;
  width: number;
  height: number;
  ink: ArrayBuffer | null;
  images: readonly OverlayImage<ImageBitmap>[];
}

export type OverlayReply = { id: number; url: string } | { id: number; error: string };

export interface EncodedOverlay {
  url: string;
  offThread: boolean;
}

// One worker per page encodes a document in the time of one page; threads beyond the processors share them.
const MAX_WORKERS = 12;

/** Encodes on the window's thread. */
export function encodeHere(page: OverlayPage<CanvasImageSource>): string {
  const canvas = document.createElement('canvas');
  canvas.width = page.width;
  canvas.height = page.height;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error('this window cannot draw');
  drawOverlay(context, page);
  return canvas.toDataURL('image/png');
}

export function spawnOverlayWorker(): Worker {
  return new Worker(new URL('./overlay-png.worker.ts', import.meta.url), { type: 'module' });
}

interface Waiting {
  resolve: (url: string) => void;
  reject: (err: Error) => void;
}

export class OverlayEncoder {
  private readonly workers: Worker[] = [];
  private readonly waiting = new Map<number, Waiting>();
  private nextId = 1;
  private turn = 0;
  private usable = true;

  constructor(
    private readonly spawn: () => Worker,
    count: number,
  ) {
    this.grow(count);
  }

  /** Starts workers up to `count`, each drawing a pixel at once so that the first real page finds it ready. */
  grow(count: number): void {
    try {
      while (this.usable && this.workers.length < Math.min(count, MAX_WORKERS)) {
        const worker = this.spawn();
        worker.onmessage = (event: MessageEvent<OverlayReply>) => this.settle(event.data);
        worker.onerror = () => this.fail(new Error('the encoding worker stopped'));
        this.workers.push(worker);
        this.post(worker, { width: 1, height: 1, ink: null, images: [] }, []).catch(() => undefined);
      }
    } catch {
      this.fail(new Error('no encoding workers'));
    }
  }

  /** The page's PNG; from a worker while they work, else (and after any worker failure) from the window. */
  async encode(page: OverlayPage<HTMLImageElement>): Promise<EncodedOverlay> {
    const worker = this.workers[this.turn++ % Math.max(1, this.workers.length)];
    if (this.usable && worker !== undefined) {
      try {
        const images = await Promise.all(
          page.images.map(async (p) => ({ ...p, image: await createImageBitmap(p.image) })),
        );
        // Copying the pixels and handing the copy over costs a fraction of cloning them into the message.
        const ink = page.ink === null ? null : page.ink.data.slice().buffer;
        const transfer: Transferable[] = images.map((p) => p.image);
        if (ink !== null) transfer.push(ink);
        return {
          url: await this.post(worker, { width: page.width, height: page.height, ink, images }, transfer),
          offThread: true,
        };
      } catch {
        // A worker that cannot draw or encode leaves the rest to the window; the window's own error, if any,
        // is the one the user sees.
        this.fail(new Error('the encoding workers are unavailable'));
      }
    }
    return { url: encodeHere(page), offThread: false };
  }

  close(): void {
    this.fail(new Error('the encoder was closed'));
  }

  private post(worker: Worker, page: Omit<OverlayRequest, 'id'>, transfer: Transferable[]): Promise<string> {
    const id = this.nextId++;
    return new Promise<string>((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      worker.postMessage({ id, ...page } satisfies OverlayRequest, transfer);
    });
  }

  private settle(reply: OverlayReply): void {
    const waiting = this.waiting.get(reply.id);
    this.waiting.delete(reply.id);
    if ('url' in reply) waiting?.resolve(reply.url);
    else {
      this.usable = false;
      waiting?.reject(new Error(reply.error));
    }
  }

  private fail(err: Error): void {
    this.usable = false;
    for (const worker of this.workers) worker.terminate();
    this.workers.length = 0;
    for (const waiting of this.waiting.values()) waiting.reject(err);
    this.waiting.clear();
  }
}

/** An encoder with `count` workers to begin with; where there are no workers, the window encodes. */
export function createOverlayEncoder(spawn: () => Worker = spawnOverlayWorker, count = 1): OverlayEncoder {
  return new OverlayEncoder(spawn, typeof Worker === 'undefined' ? 0 : count);
}
