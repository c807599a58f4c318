// One walk over a Word document before anything is written into it: the text of each paragraph and cell, what
// each holds, and the content controls. The label pass asks about the same cells and paragraphs many times
// (a cell is a label, the blank after another label and the one under a third); each answer is read here once.
import { isTextPlaceholder } from './word-controls';
import { descendants, tagOf, textIn, textValue, type XmlNode } from './xml';

/** What the label pass asks of a paragraph or cell. */
export interface NodeReader {
  /** The text a person reads as the form's own, text controls' placeholders left out, of a paragraph or cell. */
  formText(node: XmlNode): string;
  /** All the text of a paragraph or cell, placeholders included. */
  wordText(node: XmlNode): string;
  /** The tables inside a paragraph or cell, at any depth, in document order. */
  tablesIn(node: XmlNode): readonly XmlNode[];
  /** The paragraphs inside a paragraph or cell, at any depth, in document order. */
  paragraphsIn(node: XmlNode): readonly XmlNode[];
  /** The content controls inside a paragraph or cell, at any depth, in document order. */
  controlsIn(node: XmlNode): readonly XmlNode[];
  /** The last run inside a paragraph or cell that holds a text element of its own. */
  lastTextRun(node: XmlNode): XmlNode | undefined;
}

export interface WordReading extends NodeReader {
  /** Every content control, in document order. */
  controls: readonly XmlNode[];
  /** The paragraphs and tables inside no other paragraph or table, in document order. */
  blocks: readonly XmlNode[];
  /** The paragraphs inside no other paragraph, in document order, each with the cell it sits in. */
  outerParagraphs: ReadonlyArray<readonly [paragraph: XmlNode, cell: XmlNode | undefined]>;
}

/** The text a person reads as the form's own: placeholders of text controls left out. */
export function formText(node: XmlNode): string {
  return formTextOf(kidsOf(node));
}

function formTextOf(nodes: readonly XmlNode[]): string {
  let text = '';
  for (const node of nodes) {
    const tag = tagOf(node);
    if (tag === undefined || isTextPlaceholder(node)) continue;
    if (tag === 'w:t') text += ownText(node);
    else text += formTextOf(kidsOf(node));
  }
  return text;
}

function kidsOf(node: XmlNode): readonly XmlNode[] {
  const tag = tagOf(node);
  const kids = tag === undefined ? undefined : node[tag];
  return Array.isArray(kids) ? (kids as XmlNode[]) : [];
}

function ownText(node: XmlNode): string {
  let text = '';
  for (const kid of kidsOf(node)) text += textValue(kid) ?? '';
  return text;
}

const NONE: readonly XmlNode[] = [];
const isElement = (node: XmlNode) => tagOf(node) !== undefined;
const isText = (node: XmlNode) => tagOf(node) === 'w:t';
const holdsText = (run: XmlNode) => kidsOf(run).some(isText);

/** Where the controls, tables, paragraphs and text runs inside a paragraph or cell start in their lists, then end. */
type Span = [number, number, number, number, number, number, number, number];

class Gatherer {
  readonly controls: XmlNode[] = [];
  readonly tables: XmlNode[] = [];
  readonly paragraphs: XmlNode[] = [];
  /** Runs holding a text element of their own. */
  readonly textRuns: XmlNode[] = [];
  readonly texts = new Map<XmlNode, string>();
  readonly spans = new Map<XmlNode, Span>();
  /** Paragraphs and cells whose form text leaves some of their text out. */
  readonly partial = new Set<XmlNode>();
  readonly blocks: XmlNode[] = [];
  readonly outerParagraphs: Array<[XmlNode, XmlNode | undefined]> = [];
  /** How many placeholders and odd text elements were passed so far. */
  private leftOut = 0;
  // Where the walk is: inside how many paragraphs, and how many paragraphs and tables; the innermost cell.
  private paragraphDepth = 0;
  private blockDepth = 0;
  private cell: XmlNode | undefined = undefined;

  /** The form text of the nodes, gathering on the way what is inside them. */
  walk(nodes: readonly XmlNode[]): string {
    let text = '';
    for (let i = 0; i < nodes.length; i++) {
      const node = nodes[i]!;
      const tag = tagOf(node);
      if (tag === undefined) continue;
      const kids = node[tag];
      const children = Array.isArray(kids) ? (kids as XmlNode[]) : NONE;
      let hidden = false;
      switch (tag) {
        case 'w:t':
          text += ownText(node);
          // Nothing but text is expected in a text element; whatever else is there is still gathered.
          if (children.some(isElement)) {
            this.leftOut++;
            this.walk(children);
          }
          continue;
        case 'w:sdt':
          this.controls.push(node);
          hidden = isTextPlaceholder(node);
          if (hidden) this.leftOut++;
          break;
        case 'w:tbl': {
          this.tables.push(node);
          if (this.blockDepth === 0) this.blocks.push(node);
          this.blockDepth++;
          text += this.walk(children);
          this.blockDepth--;
          continue;
        }
        case 'w:r':
          if (children.some(isText)) this.textRuns.push(node);
          break;
        case 'w:p':
          this.paragraphs.push(node);
          if (this.blockDepth === 0) this.blocks.push(node);
          if (this.paragraphDepth === 0) this.outerParagraphs.push([node, this.cell]);
          this.paragraphDepth++;
          this.blockDepth++;
          text += this.whole(node, children);
          this.paragraphDepth--;
          this.blockDepth--;
          continue;
        case 'w:tc': {
          const outer = this.cell;
          this.cell = node;
          text += this.whole(node, children);
          this.cell = outer;
          continue;
        }
      }
      // Most elements are properties with nothing inside.
      if (children.length === 0) continue;
      const inner = this.walk(children);
      if (!hidden) text += inner;
    }
    return text;
  }

  /** A paragraph or cell: its text and what is inside it kept. */
  private whole(node: XmlNode, children: readonly XmlNode[]): string {
    const { controls, tables, paragraphs, textRuns } = this;
    const before = [controls.length, tables.length, paragraphs.length, textRuns.length] as const;
    const leftOut = this.leftOut;
    const text = this.walk(children);
    this.texts.set(node, text);
    this.spans.set(node, [...before, controls.length, tables.length, paragraphs.length, textRuns.length]);
    if (this.leftOut !== leftOut) this.partial.add(node);
    return text;
  }
}

/** The same answers read from the tree as it is now, once writing has begun. */
export const afresh: NodeReader = {
  formText,
  wordText: (node) => textIn(node, 'w:t'),
  controlsIn: (node) => descendants(kidsOf(node), 'w:sdt'),
  tablesIn: (node) => descendants(kidsOf(node), 'w:tbl'),
  paragraphsIn: (node) => descendants(kidsOf(node), 'w:p'),
  lastTextRun: (node) => descendants(kidsOf(node), 'w:r').filter(holdsText).at(-1),
};

export function readWord(tree: readonly XmlNode[]): WordReading {
  const gathered = new Gatherer();
  gathered.walk(tree);
  const { controls, tables, paragraphs, textRuns, texts, spans, partial, blocks, outerParagraphs } = gathered;
  // A node the walk did not meet is read afresh.
  const inside =
    (list: readonly XmlNode[], at: number, otherwise: (node: XmlNode) => readonly XmlNode[]) =>
    (node: XmlNode): readonly XmlNode[] => {
      const span = spans.get(node);
      return span ? list.slice(span[at], span[at + 4]) : otherwise(node);
    };
  return {
    controls,
    blocks,
    outerParagraphs,
    formText: (node) => texts.get(node) ?? formText(node),
    // The same text elements in the same order, unless a placeholder or an odd text element was left out.
    wordText: (node) => (partial.has(node) ? undefined : texts.get(node)) ?? afresh.wordText(node),
    controlsIn: inside(controls, 0, afresh.controlsIn),
    tablesIn: inside(tables, 1, afresh.tablesIn),
    paragraphsIn: inside(paragraphs, 2, afresh.paragraphsIn),
    lastTextRun: (node) => {
      const span = spans.get(node);
      if (!span) return afresh.lastTextRun(node);
      return span[7] > span[3] ? textRuns[span[7] - 1] : undefined;
    },
  };
}
