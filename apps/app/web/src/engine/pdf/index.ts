// The PDF form engine: read, fill, edit, create fields, stamp and render PDF documents.
export type { PdfBytes } from '../pdf-bytes';
export type { PageTextItem, PageWidget, PdfCanvas, RenderedPage } from './render';
export { pageTextItems, renderPage, renderPreview } from './render';
export type { FormPage, FormView } from './form-view';
export { openFormView, renderFormPage } from './form-view';
export type { FieldEdits, FormFieldInfo, RefusalReason, RefusedEdit } from './fields';
export { applyFieldEdits, type EditedPdf, listFormFields } from './fields';
export { imageToPdf, makeDemoFlatPdf } from './create';
export type { PageOverlays } from './stamp';
export { ENCRYPTED_STAMP_ERROR, stampPages } from './stamp';
export { downloadPdf } from './download';
export type { DetectedFieldInput, FillableResult } from './fillable';
export { makeFillable } from './fillable';
export type { FillResult, ListedFillResult, NearbyFillResult } from './fill';
export { fallbackKeyForName, fillAndListForm, fillByNearbyLabels, fillPdfForm } from './fill';
export type { PdfLock, Unlocked } from './protection';
export { FILL_FORBIDDEN_ERROR, PASSWORD_ERROR, fillingAllowed } from './protection';
export { DAMAGED_PDF_ERROR, NOT_A_PDF_ERROR, UNREADABLE_IMAGE_ERROR } from './open-errors';
