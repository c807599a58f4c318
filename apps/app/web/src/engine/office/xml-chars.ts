// Characters XML 1.0 cannot hold in a document (C0 controls but tab, line feed and carriage return; U+FFFE,
// U+FFFF; a half of a surrogate pair alone): a part holding one no longer opens in Office programs or their readers.
const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uD800-\uDFFF\uFFFE\uFFFF]/;

/** Whether the text can be written into an XML part as it is. */
export const xmlCanHold = (text: string): boolean => !NOT_XML.test(text.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g, ''));
