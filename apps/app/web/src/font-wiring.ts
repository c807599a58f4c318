// Hands the script-fonts chunk what it takes from the entry module: the command channel and pdf-lib's
// standard-font table.
// The table alone, from its own module: importing it from pdf-lib's index would put all of pdf-lib into the
// entry script, which the window has to read before its first paint.
import { StandardFonts } from 'pdf-lib/es/api/StandardFonts';

import { provideFontSupport } from './engine/font-support';
import { invoke } from './ipc';

provideFontSupport({ call: (command, args) => invoke(command, args), standardFonts: StandardFonts });
