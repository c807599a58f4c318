export interface OfficeField {
  /** The label text or field name as found in the file. */
  name: string;
  ontology_key: string;
  /** The profile's value, or null when the profile has none. */
  value: string | null;
}

export interface FillCounts {
  created: number;
  filled: number;
  fields: OfficeField[];
}

export interface OfficeFillResult extends FillCounts {
  data: Uint8Array;
}
