// From recognised lines to form fields: which lines are labels, and where their fields go. Pure geometry.

/** A field found on a flat page, in PDF units with the origin at the page's lower left. */
export interface DetectedField {
  name: string;
  ontology_key: string;
  kind: 'Text' | 'CheckBox';
  rect: { page: number; x: number; y: number; w: number; h: number };
}

/** One recognised line: its text, its box in canvas pixels (origin top left) and its confidence. */
export interface OcrLine {
  text: string;
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  confidence: number;
}

export const MIN_CONFIDENCE = 40;

const LABEL_KEYS: ReadonlyArray<readonly [RegExp, string]> = [
  [/full\s*name|\bname\b/i, 'full_name'],
  [/date of birth|dob|d\.o\.b|birth/i, 'date_of_birth'],
  [/nationalit/i, 'nationality'],
  [/passport/i, 'passport_no'],
  [/phone|mobile|contact/i, 'phone'],
  [/address/i, 'address'],
];

/** The data-point key a label line asks for, if it is one of the few labels recognised on flat forms. */
export function ocrLabelKey(text: string): string | undefined {
  const label = text.trim();
  if (label.length > 40) return undefined;
  return LABEL_KEYS.find(([pattern]) => pattern.test(label))?.[1];
}

/**
 * One field beside each label line read with enough confidence, the first line per key only. `canvasWidth` is
 * the rendered page's width in pixels; `pageHeight` its height in PDF units (the page is rendered at scale 2).
 */
export function fieldsFromLines(lines: readonly OcrLine[], canvasWidth: number, pageHeight: number): DetectedField[] {
  const used = new Set<string>();
  const fields: DetectedField[] = [];
  for (const line of lines) {
    if (line.confidence < MIN_CONFIDENCE) continue;
    const key = ocrLabelKey(line.text);
    if (key === undefined || used.has(key)) continue;
    const left = line.x1 + 8;
    const width = Math.max(80, canvasWidth - left - 12);
    fields.push({
      name: line.text.split(/[:：_]/)[0]?.trim() || key,
      ontology_key: key,
      kind: 'Text',
      rect: {
        page: 0,
        x: left / 2,
        y: pageHeight - line.y1 / 2,
        w: width / 2,
        h: Math.max(14, (line.y1 - line.y0) / 2),
      },
    });
    used.add(key);
  }
  return fields;
}

export const detectionNote = (fields: number, lines: number): string =>
  `Detected ${fields} field(s) from ${lines} OCR lines (label → nearest input).`;
