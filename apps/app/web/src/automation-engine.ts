// The engine as the window journeys drive it (through WebDriver's script execution): the automation chunk, with
// the page's font support handed to the operations that draw values, as the screens hand it.
import type * as Automation from './engine/automation';
import { pageFontSupport as fonts } from './font-wiring';

export type AutomationEngine = typeof Automation;

export function withPageFonts(engine: AutomationEngine): AutomationEngine {
  const { pdf, office } = engine;
  return {
    ...engine,
    pdf: {
      ...pdf,
      fillPdfForm: (bytes, values, lock) => pdf.fillPdfForm(bytes, values, lock, fonts),
      fillAndListForm: (bytes, values, lock) => pdf.fillAndListForm(bytes, values, lock, fonts),
      fillByNearbyLabels: (bytes, values, lock) => pdf.fillByNearbyLabels(bytes, values, lock, fonts),
      applyFieldEdits: (bytes, edits, lock) => pdf.applyFieldEdits(bytes, edits, lock, fonts),
      makeFillable: (bytes, fields, values, lock) => pdf.makeFillable(bytes, fields, values, lock, fonts),
    },
    office: { ...office, officeToPdf: (bytes, kind) => office.officeToPdf(bytes, kind, fonts) },
  };
}
