// One page of the filled form as a reader sees it, with a live input over every widget. Edits are reported,
// never written here: the review keeps them and applies them to the PDF.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { CSSProperties } from 'react';
import { flushSync } from 'react-dom';

import type { PageWidget } from '../../engine/pdf';
import { Pager } from '../page-canvas/Pager';
import { usePageCanvas } from '../page-canvas/usePageCanvas';
import { colors } from '../style';
import {
  canZoomIn,
  canZoomOut,
  fieldCountText,
  fitWidthFor,
  inputFontPx,
  widgetControl,
  zoomIn,
  zoomOut,
} from './form-canvas-state';
import { useFormView } from './use-form-view';

type Lookup = Readonly<Record<string, string>>;

export interface FormCanvasProps {
  bytes: Uint8Array | ArrayBuffer;
  edits: Lookup;
  onEdit: (name: string, value: string) => void;
  labels?: Lookup;
  /** Each field's label for a person, by field name: the tooltips show it rather than the field's name. */
  names?: Lookup;
  values?: Lookup;
  showTranslated?: boolean;
}

const PAGE_SCALE = 1.3;
const NONE: Lookup = {};

export function FormCanvas({
  bytes,
  edits,
  onEdit,
  labels = NONE,
  names = NONE,
  values = NONE,
  showTranslated = false,
}: FormCanvasProps) {
  const [widgets, setWidgets] = useState<PageWidget[]>([]);
  const [pageSize, setPageSize] = useState({ width: 0, height: 0 });
  const [page, setPage] = useState(0);
  const [pageCount, setPageCount] = useState(1);
  const [rendering, setRendering] = useState(true);
  // null until the box has been measured once: drawing before that would be thrown away at once.
  const [measured, setMeasured] = useState<number | null>(null);
  const [zoom, setZoom] = useState(1);
  const box = useRef<HTMLDivElement>(null);
  const { host: pageHost, draw } = usePageCanvas();
  const formView = useFormView(bytes);

  useLayoutEffect(() => {
    const measure = () => setMeasured(box.current?.clientWidth ?? 0);
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, []);

  useEffect(() => {
    if (measured === null) return;
    setRendering(true);
    const fit = fitWidthFor(measured, box.current?.clientWidth ?? 0, zoom);
    draw((canvas) => formView().then((view) => view.renderPage(page, canvas, PAGE_SCALE, fit))).then(
      (drawn) => {
        if (drawn === null) return;
        const { canvas, rendered } = drawn;
        canvas.className = 'form-canvas-page';
        canvas.style.background = '#fff';
        canvas.style.display = 'block';
        drawn.show();
        // The inputs go on in the same task as the page, so both show in one frame rather than the page
        // first and its inputs a paint later.
        flushSync(() => {
          setWidgets(rendered.fields);
          setPageSize({ width: rendered.width, height: rendered.height });
          setPageCount(rendered.numPages);
          setRendering(false);
        });
      },
      () => {
        setWidgets([]);
        setRendering(false);
      },
    );
  }, [draw, formView, page, measured, zoom]);

  const percent = `${Math.round(zoom * 100)}%`;
  return (
    <div className="form-canvas">
      <div style={styles.bar}>
        <Pager
          page={page}
          pageCount={pageCount}
          onTurn={(step) => setPage((p) => Math.min(pageCount - 1, Math.max(0, p + step)))}
          style={styles.pager}
        />
        <span className="form-canvas-note" dir="auto" style={styles.note}>
          {rendering ? 'Rendering the form…' : fieldCountText(widgets.length, showTranslated)}
        </span>
        <span style={styles.zoom}>
          <button type="button" title="Zoom out" disabled={!canZoomOut(zoom)} onClick={() => setZoom(zoomOut)}>
            −
          </button>
          <span style={{ minWidth: 44, textAlign: 'center' }}>{percent}</span>
          <button type="button" title="Zoom in" disabled={!canZoomIn(zoom)} onClick={() => setZoom(zoomIn)}>
            +
          </button>
          {zoom !== 1 && (
            <button type="button" title="Reset zoom" onClick={() => setZoom(1)}>
              Reset
            </button>
          )}
        </span>
      </div>
      <div ref={box} style={styles.scroller}>
        <div style={{ position: 'relative', width: pageSize.width, height: pageSize.height, margin: '0 auto' }}>
          <div ref={pageHost} style={{ position: 'absolute', inset: 0 }} />
          {widgets.map((w, i) => (
            <WidgetInput
              key={`${page}:${i}:${w.name}`}
              widget={w}
              edits={edits}
              labels={labels}
              names={names}
              values={values}
              showTranslated={showTranslated}
              onEdit={onEdit}
            />
          ))}
        </div>
      </div>
    </div>
  );
}

interface WidgetInputProps {
  widget: PageWidget;
  edits: Lookup;
  labels: Lookup;
  names: Lookup;
  values: Lookup;
  showTranslated: boolean;
  onEdit: (name: string, value: string) => void;
}

function WidgetInput({ widget, edits, labels, names, values, showTranslated, onEdit }: WidgetInputProps) {
  const control = widgetControl(widget, edits, labels, values, showTranslated, names);
  const place: CSSProperties = {
    position: 'absolute',
    left: widget.left,
    top: widget.top,
    width: widget.width,
    height: widget.height,
    boxSizing: 'border-box',
    margin: 0,
  };
  const field: CSSProperties = {
    ...place,
    border: `1px solid rgba(15, 118, 110, 0.55)`,
    background: showTranslated ? 'rgba(230, 244, 241, 0.85)' : 'rgba(230, 244, 241, 0.45)',
    color: '#111827',
    padding: '0 3px',
    fontSize: inputFontPx(widget.height),
  };
  const data = { 'data-field': widget.name };
  switch (control.element) {
    case 'check':
      return (
        <input
          {...data}
          type="checkbox"
          title={control.tooltip}
          style={place}
          checked={control.checked}
          onChange={(e) => onEdit(widget.name, e.target.checked ? 'Yes' : 'Off')}
        />
      );
    case 'radio':
      return (
        <input
          {...data}
          type="radio"
          name={`form-canvas:${widget.name}`}
          title={control.tooltip}
          style={{ ...place, accentColor: colors.accent }}
          checked={control.checked}
          onChange={() => onEdit(widget.name, control.optionValue)}
        />
      );
    case 'select':
      return (
        <select
          {...data}
          dir="auto"
          title={control.tooltip}
          style={{ ...field, ...plainSelect }}
          value={control.value}
          onChange={(e) => onEdit(widget.name, e.target.value)}
        >
          <option value="">—</option>
          {control.options.map((o) => (
            <option key={`${o.value}:${o.label}`} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      );
    case 'image':
      return (
        <img
          {...data}
          src={control.src}
          alt=""
          title={control.tooltip}
          style={{ ...place, objectFit: 'contain', background: '#fff' }}
        />
      );
    case 'text':
      return (
        <input
          {...data}
          type="text"
          // a value takes its own direction, so Latin data in a right-to-left window is never reordered
          dir="auto"
          title={control.tooltip}
          style={field}
          value={control.value}
          readOnly={control.readOnly}
          onChange={(e) => onEdit(widget.name, e.target.value)}
        />
      );
  }
}

// The toolkit's own drop-down look keeps its tall inner padding in a box as small as a form's field and cuts the
// text off at the bottom; a plain box with a drawn arrow shows the whole text.
const plainSelect: CSSProperties = {
  appearance: 'none',
  WebkitAppearance: 'none',
  paddingBlock: 0,
  paddingInlineEnd: 14,
  lineHeight: 'normal',
  backgroundImage: `url("data:image/svg+xml,${encodeURIComponent(`<svg xmlns="http://www.w3.org/2000/svg" width="8" height="5"><path d="M0 0h8L4 5z" fill="${colors.accent}"/></svg>`)}")`,
  backgroundRepeat: 'no-repeat',
  backgroundPosition: 'right 3px center',
};

const styles: Record<string, CSSProperties> = {
  bar: { display: 'flex', alignItems: 'center', gap: 12, flexWrap: 'wrap', padding: '6px 0' },
  pager: { display: 'inline-flex', alignItems: 'center', gap: 8 },
  note: { color: '#6b7280', fontSize: 13 },
  zoom: { marginLeft: 'auto', display: 'inline-flex', alignItems: 'center', gap: 4 },
  scroller: {
    maxHeight: '78vh',
    overflow: 'auto',
    border: '1px solid #d8dee4',
    borderRadius: 8,
    background: '#f4f6f8',
    padding: 2,
  },
};
