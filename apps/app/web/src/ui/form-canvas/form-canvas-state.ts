// The live form view's decisions that need no DOM: zoom steps, the fit width, and what each widget shows.
import type { PageWidget } from '../../engine/pdf';

export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 2.5;
export const BASE_WIDTH = 720;

const oneDecimal = (n: number): number => Math.round(n * 10) / 10;

export const zoomIn = (zoom: number): number => Math.min(ZOOM_MAX, oneDecimal(zoom + 0.1));
export const zoomOut = (zoom: number): number => Math.max(ZOOM_MIN, oneDecimal(zoom - 0.1));
export const canZoomIn = (zoom: number): boolean => zoom < ZOOM_MAX;
export const canZoomOut = (zoom: number): boolean => zoom > ZOOM_MIN;

/** The width to draw the page at, or undefined to fall back to the plain scale (a box too narrow to fit into). */
export function fitWidthFor(measured: number, boxWidth: number, zoom: number): number | undefined {
  const available = (measured > 0 ? measured : boxWidth > 0 ? boxWidth : 0) - 4;
  const fit = Math.min(available, Math.round(BASE_WIDTH * zoom));
  return fit > 100 ? fit : undefined;
}

export function fieldCountText(count: number, translated: boolean): string {
  const base = `${count} field(s) on this page — type straight onto the form`;
  return translated ? `${base} · showing your language (reading aid — the saved file keeps the original)` : base;
}

export function inputFontPx(boxHeight: number): number {
  return Math.max(9, Math.min(15, 0.62 * boxHeight));
}

type Lookup = Readonly<Record<string, string>>;

/** One choice of a select: the value the field takes, and the text shown for it. */
export interface SelectOption {
  value: string;
  label: string;
}

export type WidgetControl =
  | { element: 'check'; checked: boolean; tooltip: string }
  | { element: 'radio'; checked: boolean; optionValue: string; tooltip: string }
  | { element: 'select'; value: string; options: SelectOption[]; tooltip: string }
  | { element: 'image'; src: string; tooltip: string }
  | { element: 'text'; value: string; readOnly: boolean; tooltip: string };

const own = (map: Lookup, key: string): string | undefined =>
  Object.prototype.hasOwnProperty.call(map, key) ? map[key] : undefined;

/**
 * How one widget is shown, from its pending edit, its own value and the translations on show. Its tooltip names
 * the field by its label for a person (`names`), else by the field's name.
 */
export function widgetControl(
  widget: PageWidget,
  edits: Lookup,
  labels: Lookup,
  values: Lookup,
  showTranslated: boolean,
  names: Lookup = {},
): WidgetControl {
  const current = own(edits, widget.name) ?? widget.value;
  const translatedValue = showTranslated ? own(values, widget.name) : undefined;
  const shown = translatedValue ?? current;
  const label = own(labels, widget.name);
  const name = own(names, widget.name) || widget.name;
  const tooltip = label !== undefined && label !== '' ? `${label} (${name})` : name;
  if (widget.kind === 'check') {
    return { element: 'check', checked: current === 'Yes' || current === 'On', tooltip };
  }
  if (widget.kind === 'radio' && widget.optionValue !== undefined) {
    return {
      element: 'radio',
      checked: current === widget.optionValue,
      optionValue: widget.optionValue,
      tooltip: `${name}: ${widget.optionValue}`,
    };
  }
  if (widget.kind === 'dropdown' || widget.kind === 'radio') {
    return { element: 'select', ...selectChoices(widget, current), tooltip };
  }
  if (shown.startsWith('data:image')) {
    return { element: 'image', src: shown, tooltip };
  }
  // A field drawn with a picture shows the picture until an edit replaces it.
  if (widget.image !== undefined && own(edits, widget.name) === undefined) {
    return { element: 'image', src: widget.image, tooltip };
  }
  return { element: 'text', value: shown, readOnly: showTranslated, tooltip };
}

/**
 * A select's choices: each non-empty option under its display text, taking its export value; the current
 * value picks the option it is the export or the display value of, and one that is neither (typed into an
 * editable dropdown) is offered as it is, so it still shows.
 */
function selectChoices(widget: PageWidget, current: string): { value: string; options: SelectOption[] } {
  const labels = widget.options ?? [];
  const values = widget.optionValues ?? labels;
  const options: SelectOption[] = [];
  for (const [i, label] of labels.entries()) {
    const value = values[i] ?? label;
    if (value !== '' || label !== '')
      options.push({ value: value !== '' ? value : label, label: label !== '' ? label : value });
  }
  if (current === '') return { value: '', options };
  const chosen = options.find((o) => o.value === current) ?? options.find((o) => o.label === current);
  if (chosen !== undefined) return { value: chosen.value, options };
  return { value: current, options: [...options, { value: current, label: current }] };
}
