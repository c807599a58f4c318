// The picture a widget's look is drawn with (an image value filled into a text field), as a data URL the
// page can show. Pictures stored in ways this does not read give none.
import { unzlibSync } from 'fflate';
import { PDFArray, PDFDict, PDFName, PDFNumber, PDFRawStream, PDFStream } from 'pdf-lib';
import type { PDFContext, PDFObject, PDFWidgetAnnotation } from 'pdf-lib';

import { base64, encodePng, shrink } from './png';

// Pictures sit in the look itself or in a form drawn by it; deeper nesting is not how images are filled.
const MAX_DEPTH = 3;
// Pixels per unit of the widget's box kept: the view draws at most 2.5 pixels a unit, on screens of up to
// twice the density. A larger photo is made smaller before it is shown.
const PIXELS_PER_UNIT = 5;

const name = (n: string) => PDFName.of(n);

/**
 * The first picture that the widget's normal appearance draws, as a PNG or JPEG data URL; a PNG no larger
 * than the widget can show.
 */
export async function widgetImage(widget: PDFWidgetAnnotation, context: PDFContext): Promise<string | undefined> {
  try {
    const normal = widget.dict.lookupMaybe(name('AP'), PDFDict)?.lookup(name('N'));
    const picture = normal instanceof PDFStream ? findImage(normal, context, 0) : undefined;
    if (picture === undefined) return undefined;
    const box = widget.getRectangle();
    return await imageDataUrl(
      picture,
      context,
      Math.ceil(PIXELS_PER_UNIT * box.width),
      Math.ceil(PIXELS_PER_UNIT * box.height),
    );
  } catch {
    // a damaged appearance: no picture to show
    return undefined;
  }
}

function findImage(form: PDFStream, context: PDFContext, depth: number): PDFRawStream | undefined {
  const xobjects = form.dict.lookupMaybe(name('Resources'), PDFDict)?.lookupMaybe(name('XObject'), PDFDict);
  if (xobjects === undefined) return undefined;
  for (const [, ref] of xobjects.entries()) {
    const object = context.lookup(ref);
    if (!(object instanceof PDFStream)) continue;
    const subtype = object.dict.get(name('Subtype'));
    if (subtype === name('Image') && object instanceof PDFRawStream) return object;
    if (subtype === name('Form') && depth + 1 < MAX_DEPTH) {
      const inner = findImage(object, context, depth + 1);
      if (inner !== undefined) return inner;
    }
  }
  return undefined;
}

function filterOf(stream: PDFRawStream): string | undefined {
  const filter = stream.dict.lookup(name('Filter'));
  if (filter instanceof PDFName) return filter.decodeText();
  if (filter instanceof PDFArray && filter.size() === 1) {
    const only = filter.lookup(0);
    return only instanceof PDFName ? only.decodeText() : undefined;
  }
  return filter === undefined ? '' : undefined;
}

function numberOf(dict: PDFDict, key: string): number | undefined {
  const value = dict.lookup(name(key));
  return value instanceof PDFNumber ? value.asNumber() : undefined;
}

/** Samples per pixel of a grey or RGB colour space, the ICC-based ones by their component count. */
function channelsOf(space: PDFObject | undefined, context: PDFContext): number | undefined {
  if (space === name('DeviceRGB')) return 3;
  if (space === name('DeviceGray')) return 1;
  if (space instanceof PDFArray && space.size() === 2 && space.lookup(0) === name('ICCBased')) {
    const profile = context.lookup(space.get(1));
    const n = profile instanceof PDFStream ? numberOf(profile.dict, 'N') : undefined;
    return n === 1 || n === 3 ? n : undefined;
  }
  return undefined;
}

/** No decode array, or one that leaves every sample as it is ([0 1] per sample). */
function plainDecode(dict: PDFDict, channels: number): boolean {
  const decode = dict.lookup(name('Decode'));
  if (decode === undefined) return true;
  if (!(decode instanceof PDFArray) || decode.size() !== 2 * channels) return false;
  return decode.asArray().every((n, i) => n instanceof PDFNumber && n.asNumber() === i % 2);
}

/** A zlib stream's contents: the page's own inflater where it has one (many times faster), else fflate's. */
async function inflate(bytes: Uint8Array): Promise<Uint8Array> {
  if (typeof DecompressionStream === 'function') {
    try {
      const stream = new Blob([bytes as Uint8Array<ArrayBuffer>])
        .stream()
        .pipeThrough(new DecompressionStream('deflate'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch {
      // a stream the strict inflater refuses (a damaged checksum): fflate's is more forgiving
    }
  }
  return unzlibSync(bytes);
}

/** Width, height and 8-bit samples of a plainly compressed picture; none for any other kind. */
async function samplesOf(stream: PDFRawStream, context: PDFContext, channels?: number) {
  const dict = stream.dict;
  const width = numberOf(dict, 'Width') ?? 0;
  const height = numberOf(dict, 'Height') ?? 0;
  const perPixel = channels ?? channelsOf(dict.lookup(name('ColorSpace')), context);
  if (perPixel === undefined || numberOf(dict, 'BitsPerComponent') !== 8) return undefined;
  if (!plainDecode(dict, perPixel) || dict.has(name('DecodeParms')) || dict.has(name('Mask'))) return undefined;
  const filter = filterOf(stream);
  const samples =
    filter === 'FlateDecode' ? await inflate(stream.contents) : filter === '' ? stream.contents : undefined;
  if (samples === undefined || samples.length < width * height * perPixel) return undefined;
  return { width, height, channels: perPixel, samples };
}

async function imageDataUrl(
  image: PDFRawStream,
  context: PDFContext,
  maxWidth: number,
  maxHeight: number,
): Promise<string | undefined> {
  if (filterOf(image) === 'DCTDecode') return `data:image/jpeg;base64,${base64(image.contents)}`;
  const colour = await samplesOf(image, context);
  if (colour === undefined) return undefined;
  const maskObject = image.dict.lookup(name('SMask'));
  let alpha: Uint8Array | undefined;
  if (maskObject !== undefined) {
    const mask = maskObject instanceof PDFRawStream ? await samplesOf(maskObject, context, 1) : undefined;
    if (mask === undefined || mask.width !== colour.width || mask.height !== colour.height) return undefined;
    alpha = mask.samples;
  }
  const shown = shrink(alpha === undefined ? colour : { ...colour, alpha }, maxWidth, maxHeight);
  return `data:image/png;base64,${base64(encodePng(shown.width, shown.height, shown.channels, shown.samples))}`;
}
