export { detectFieldsByOcr, type DetectionResult } from './detect';
export { type DetectedField, ocrLabelKey } from './detect-lines';
export { getTessWorker, readerFor, REMOTE_DATA_FOLDER, type TessWorker } from './worker';
