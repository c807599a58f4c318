// The engine operations that the window journeys drive directly (through WebDriver's script execution), loaded
// as a chunk of its own on first use so that the page itself never pays for it. Each engine module adds its line.
export {};
export * as pdf from './pdf';
export * as ocr from './ocr';
export * as identity from './identity';
export * as translate from './translate';
export * as pdfjs from './pdfjs';
export * as office from './office';
