// The page's own font support, handed to the engine's fills, edits and exports that run on the window's thread:
// the command channel (for `script_font`) and pdf-lib's standard-font table.
// The table alone, from its own module: importing it from pdf-lib's index would put all of pdf-lib into the
// entry script, which the window has to read before its first paint.
import { StandardFonts } from 'pdf-lib/es/api/StandardFonts';

import type { FontSupport } from './engine/font-support';
import { invoke } from './ipc';

export const pageFontSupport: FontSupport = {
  call: (command, args) => invoke(command, args),
  standardFonts: StandardFonts,
};
