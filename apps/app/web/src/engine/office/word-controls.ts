// Writing into a Word content control: its text becomes the value, and it stops showing as a placeholder.
import { attrOf, child, childrenOf, descendants, setChildren, setText, tagOf, type XmlNode } from './xml';

/** True for a control still showing its placeholder text ("Click or tap here to enter text."). */
export function showsPlaceholder(sdt: XmlNode): boolean {
  const props = child(sdt, 'w:sdtPr');
  return props !== undefined && child(props, 'w:showingPlcHdr') !== undefined;
}

/**
 * True for a text control still showing its placeholder: a blank to write in, its placeholder no text of the
 * form's own. A check box control is not.
 */
export function isTextPlaceholder(node: XmlNode): boolean {
  return (
    tagOf(node) === 'w:sdt' && showsPlaceholder(node) && child(child(node, 'w:sdtPr')!, 'w14:checkbox') === undefined
  );
}

/** Makes the value the control's only text; false when the control has no text to hold it. */
export function writeControl(sdt: XmlNode, value: string): boolean {
  const props = child(sdt, 'w:sdtPr');
  const content = child(sdt, 'w:sdtContent');
  if (!props || !content) return false;
  const texts = descendants(childrenOf(content), 'w:t');
  if (texts.length === 0) return false;
  texts.forEach((t, i) => setText(t, i === 0 ? value : ''));
  // Otherwise Word keeps showing the written value as the grey placeholder that clicking replaces.
  setChildren(
    props,
    childrenOf(props).filter((node) => tagOf(node) !== 'w:showingPlcHdr'),
  );
  // The runs rewritten above lose the placeholder's grey character style, and nothing else of their look.
  for (const run of descendants(childrenOf(content), 'w:r')) {
    if (child(run, 'w:t')) dropPlaceholderStyle(run);
  }
  return true;
}

function dropPlaceholderStyle(run: XmlNode): void {
  const props = child(run, 'w:rPr');
  if (!props) return;
  const rest = childrenOf(props).filter(
    (node) => !(tagOf(node) === 'w:rStyle' && attrOf(node, 'w:val') === 'PlaceholderText'),
  );
  if (rest.length === childrenOf(props).length) return;
  // Properties left with nothing but white space go with it.
  if (rest.some((node) => tagOf(node) !== undefined)) setChildren(props, rest);
  else
    setChildren(
      run,
      childrenOf(run).filter((node) => node !== props),
    );
}
