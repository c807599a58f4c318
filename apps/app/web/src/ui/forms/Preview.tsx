// Page 1 of the current document, drawn whenever it changes while the preview is on screen.
import { useEffect, useRef } from 'react';
import { plainError } from '../plain-error';
import { colors } from '../style';
import { drawPreview } from './engines';
import { useLatest } from '../use-latest';

export function Preview({
  doc,
  visible,
  onError,
}: {
  doc: Uint8Array | null;
  visible: boolean;
  onError: (text: string) => void;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  // One drawing at a time on the canvas; a drawing that a newer document overtook is skipped.
  const queue = useRef<Promise<void>>(Promise.resolve());
  const generation = useRef(0);
  const latestOnError = useLatest(onError);

  useEffect(() => {
    const element = canvas.current;
    const mine = ++generation.current;
    if (element === null) return;
    if (doc === null) {
      element.width = 0;
      element.height = 0;
      return;
    }
    if (!visible) return;
    queue.current = queue.current.then(async () => {
      if (mine !== generation.current) return;
      try {
        await drawPreview(doc, element);
      } catch (err) {
        if (mine === generation.current) latestOnError.current(plainError(err));
      }
    });
  }, [doc, latestOnError, visible]);

  return (
    <div
      style={{
        display: visible && doc !== null ? 'block' : 'none',
        maxHeight: 440,
        overflow: 'auto',
        marginTop: 12,
        border: doc !== null ? `1px solid ${colors.border}` : 'none',
        borderRadius: 8,
      }}
    >
      <canvas id="forms-preview" ref={canvas} style={{ maxWidth: '100%', display: 'block' }} />
    </div>
  );
}
