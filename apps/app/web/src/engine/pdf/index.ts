// The PDF form engine: read, fill, edit, create fields, stamp and render PDF documents.
export type { PdfBytes } from '../pdf-bytes';
export type { PageTextItem, PageWidget, PdfCanvas, RenderedPage } from './render';
export { pageTextItems, renderFormPage, renderPage, renderPreview } from './render';
