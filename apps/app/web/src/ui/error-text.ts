// A failure's text as the user sees it: an Error's message, a rejected command's text as it came.
export function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return String(err);
}
