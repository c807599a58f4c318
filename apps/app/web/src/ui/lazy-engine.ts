// The heavy parts of the engine, each a chunk of its own that loads on first need, so the window opens without
// them. The lint lets no other interface module load them.
import { withPageFonts } from '../automation-engine';

export const pdfEngine = () => import('../engine/pdf');
export const officeEngine = () => import('../engine/office');
export const ocrEngine = () => import('../engine/ocr');
export const identityEngine = () => import('../engine/identity');
/** The engine as the scripted journeys drive it, with the page's script fonts; only test builds ask for it. */
export const automationEngine = async () => withPageFonts(await import('../engine/automation'));
