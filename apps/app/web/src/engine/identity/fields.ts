/** A value read from an identity document, under the data-point key it belongs to. */
export interface ImportedField {
  ontology_key: string;
  value: string;
}

/** Collects fields keeping each key once, in first-found order; the first value for a key wins. */
export class FieldList {
  readonly #values = new Map<string, string>();

  add(key: string, value: string): void {
    if (value !== '' && !this.#values.has(key)) this.#values.set(key, value);
  }

  has(key: string): boolean {
    return this.#values.has(key);
  }

  toArray(): ImportedField[] {
    return [...this.#values].map(([ontology_key, value]) => ({ ontology_key, value }));
  }
}
