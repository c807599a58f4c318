// What pdf.js draws for each form widget of a page, read from its operator list (Node has no canvas): the
// names of the drawing operations between the widget's begin and end marks, per field name, in page order.
import { pdfjs, withPdfJs } from '../pdfjs';

const OP_NAMES = new Map<number, string>(Object.entries(pdfjs.OPS).map(([name, code]) => [code, name]));

export async function pdfjsWidgetDrawing(bytes: Uint8Array, page = 1): Promise<Map<string, string[][]>> {
  return withPdfJs(bytes, async (doc) => {
    const p = await doc.getPage(page);
    const fieldOf = new Map<string, string>();
    for (const a of (await p.getAnnotations()) as Array<{ id: string; fieldName?: string }>) {
      if (a.fieldName !== undefined) fieldOf.set(a.id, a.fieldName);
    }
    const list = await p.getOperatorList({ annotationMode: pdfjs.AnnotationMode.ENABLE });
    const out = new Map<string, string[][]>();
    let current: string[] | undefined;
    list.fnArray.forEach((fn, i) => {
      const name = OP_NAMES.get(fn) ?? String(fn);
      if (name === 'beginAnnotation') {
        const field = fieldOf.get(String((list.argsArray[i] as unknown[])[0]));
        current = [];
        if (field !== undefined) out.set(field, [...(out.get(field) ?? []), current]);
      } else if (name === 'endAnnotation') {
        current = undefined;
      } else {
        current?.push(name);
      }
    });
    return out;
  });
}
