// Hands the script-fonts chunk what it takes from the entry module: the command channel and pdf-lib's
// standard-font table.
import { StandardFonts } from 'pdf-lib';

import { provideFontSupport } from './engine/font-support';
import { invoke } from './ipc';

provideFontSupport({ call: (command, args) => invoke(command, args), standardFonts: StandardFonts });
