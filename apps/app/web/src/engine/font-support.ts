// What the script fonts need from outside the engine, handed to each fill, edit and export that draws values:
// the command channel (for `script_font`) and pdf-lib's standard-font table. The window's thread passes the
// page's own channel; the engine worker passes one that asks the page.
/** Calls a backend command; `script_font` answers the font file's bytes. */
export type CommandCall = (command: 'script_font', args: { name: string }) => Promise<unknown>;

export interface FontSupport {
  call: CommandCall;
  /** pdf-lib's standard-font table; the chunk embeds its Helvetica. */
  standardFonts: { readonly Helvetica: string };
}
