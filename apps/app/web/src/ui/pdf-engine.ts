// The PDF engine loads on first need, so the window opens without it.
export const pdfEngine = () => import('../engine/pdf');
