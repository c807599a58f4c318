// The images placed on the page shown, each moved by dragging it and resized from its corner handle when selected.
import type { PointerEvent as ReactPointerEvent } from 'react';
import { colors } from '../style';
import type { Placement } from './sign-pad-state';
import { styles } from './styles';

export type DragMode = 'move' | 'resize';

export interface PlacementLayerProps {
  placements: readonly Placement[];
  selected: number | null;
  onDown: (event: ReactPointerEvent<HTMLElement>, placement: Placement, mode: DragMode) => void;
  onMove: (event: ReactPointerEvent<HTMLElement>) => void;
  onUp: () => void;
}

export function PlacementLayer({ placements, selected, onDown, onMove, onUp }: PlacementLayerProps) {
  return placements.map((p) => (
    <div
      key={p.id}
      className="sign-pad-placement"
      data-placement={p.id}
      style={{
        position: 'absolute',
        left: p.x,
        top: p.y,
        width: p.w,
        height: p.h,
        outline: selected === p.id ? `2px dashed ${colors.accent}` : 'none',
        cursor: 'move',
        touchAction: 'none',
      }}
      onPointerDown={(e) => onDown(e, p, 'move')}
      onPointerMove={onMove}
      onPointerUp={onUp}
    >
      <img src={p.src} alt="" draggable={false} style={{ width: '100%', height: '100%', display: 'block' }} />
      {selected === p.id && (
        <div
          className="sign-pad-handle"
          style={styles.handle}
          onPointerDown={(e) => onDown(e, p, 'resize')}
          onPointerMove={onMove}
          onPointerUp={onUp}
        />
      )}
    </div>
  ));
}
