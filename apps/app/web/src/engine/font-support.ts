// What the script-fonts chunk receives from the interface's entry module: the command channel (for
// `script_font`) and pdf-lib's standard-font table. The engine itself never reaches the backend otherwise.
/** Calls a backend command; `script_font` answers the font file's bytes. */
export type CommandCall = (command: 'script_font', args: { name: string }) => Promise<unknown>;

export interface FontSupport {
  call: CommandCall;
  /** pdf-lib's standard-font table; the chunk embeds its Helvetica. */
  standardFonts: { readonly Helvetica: string };
}

let provided: FontSupport | undefined;

/** Called once by the entry module (and by tests) before any form is filled. */
export function provideFontSupport(support: FontSupport): void {
  provided = support;
}

export function fontSupport(): FontSupport | undefined {
  return provided;
}
