// The sign pad's tools: pen, text, colour and size, the vault's stamps, undo, clearing, and finishing.
import { colors } from '../style';
import { clampPenSize } from './sign-pad-state';
import { styles, toolButton } from './styles';

export type Tool = 'pen' | 'text';

export interface Stamp {
  key: string;
  src: string;
}

export interface ToolbarProps {
  tool: Tool;
  /** The stamp in hand, to place at the next click; null with a tool in hand. */
  pendingStamp: string | null;
  colour: string;
  size: number;
  stamps: readonly Stamp[];
  hasSelection: boolean;
  exporting: boolean;
  onTool: (tool: Tool) => void;
  onColour: (colour: string) => void;
  onSize: (size: number) => void;
  onStamp: (src: string) => void;
  onUndo: () => void;
  onClearPage: () => void;
  onDeleteSelected: () => void;
  onDone: () => void;
  onClose: () => void;
}

export function Toolbar(p: ToolbarProps) {
  return (
    <div className="sign-pad-toolbar" style={styles.toolbar}>
      <strong style={{ marginRight: 8 }}>Sign / annotate</strong>
      <button
        type="button"
        data-tool="pen"
        style={toolButton(p.tool === 'pen' && p.pendingStamp === null)}
        onClick={() => p.onTool('pen')}
      >
        ✒︎ Pen
      </button>
      <button
        type="button"
        data-tool="text"
        style={toolButton(p.tool === 'text' && p.pendingStamp === null)}
        onClick={() => p.onTool('text')}
      >
        🅣 Text
      </button>
      <label style={styles.nowrap}>
        Color <input type="color" value={p.colour} onChange={(e) => p.onColour(e.target.value)} />
      </label>
      <label style={styles.nowrap}>
        Size{' '}
        <input
          type="range"
          style={{ width: 64 }}
          min={1}
          max={24}
          value={p.size}
          onChange={(e) => p.onSize(clampPenSize(Number(e.target.value)))}
        />{' '}
        <span>{p.size}</span>
      </label>
      {p.stamps.length > 0 && (
        <span style={styles.stamps}>
          Stamp:
          {p.stamps.map((stamp) => (
            <button
              key={stamp.key}
              type="button"
              title={stamp.key}
              data-stamp={stamp.key}
              style={toolButton(p.pendingStamp === stamp.src)}
              onClick={() => p.onStamp(stamp.src)}
            >
              <img src={stamp.src} alt="" style={{ height: 22, verticalAlign: 'middle' }} /> {stamp.key}
            </button>
          ))}
        </span>
      )}
      <span style={{ flex: 1 }} />
      <button type="button" style={styles.button} onClick={p.onUndo}>
        ↶ Undo
      </button>
      <button type="button" style={styles.button} onClick={p.onClearPage}>
        Clear page
      </button>
      {p.hasSelection && (
        <button type="button" style={styles.button} onClick={p.onDeleteSelected}>
          🗑 Delete image
        </button>
      )}
      <button
        type="button"
        data-action="done"
        disabled={p.exporting}
        style={{
          ...styles.button,
          fontWeight: 700,
          background: colors.accent,
          borderColor: colors.accent,
          color: '#fff',
          opacity: p.exporting ? 0.5 : 1,
        }}
        onClick={p.onDone}
      >
        Done — flatten & save
      </button>
      <button type="button" style={styles.button} onClick={p.onClose}>
        Cancel
      </button>
    </div>
  );
}
