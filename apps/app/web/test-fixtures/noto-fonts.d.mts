export function notoFont(name: string): Buffer | undefined;
