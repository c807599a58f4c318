// The box text is typed into, over the page where it will be drawn: its baseline sits at the point clicked.
import { colors } from '../style';
import { textBoxTop, textFont, textFontPx } from './sign-pad-state';

export interface Typing {
  x: number;
  y: number;
  text: string;
}

export interface TypingBoxProps {
  typing: Typing;
  colour: string;
  size: number;
  onChange: (typing: Typing) => void;
  /** Puts the typed text down into the ink. */
  onCommit: (typing: Typing) => void;
  onCancel: () => void;
}

export function TypingBox({ typing, colour, size, onChange, onCommit, onCancel }: TypingBoxProps) {
  return (
    <input
      className="sign-pad-text"
      aria-label="Text to place on the form"
      placeholder="Type, then press Enter"
      dir="auto"
      ref={(box) => box?.focus()}
      value={typing.text}
      onChange={(e) => onChange({ ...typing, text: e.target.value })}
      onKeyDown={(e) => {
        if (e.key === 'Enter') onCommit(typing);
        else if (e.key === 'Escape') onCancel();
      }}
      onBlur={() => onCommit(typing)}
      style={{
        position: 'absolute',
        zIndex: 2,
        left: typing.x,
        top: textBoxTop(typing.y, size),
        minWidth: 160,
        font: textFont(size),
        lineHeight: 1,
        height: textFontPx(size) * 1.25,
        color: colour,
        padding: 0,
        border: `1px dashed ${colors.accent}`,
        background: 'rgba(255,255,255,0.8)',
        outline: 'none',
      }}
    />
  );
}
