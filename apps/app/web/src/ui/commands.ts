// The backend's commands as the screens use them: names, argument keys and answers checked at compile time,
// all through the one call function of ipc.ts.
import { invoke } from '../ipc';

export interface Profile {
  id: string;
  name: string;
}

export interface DataPoint {
  key: string;
  value: string;
}

export interface SavedFormSummary {
  instance_id: string;
  name: string;
  version_no: number;
  saves: number;
  created_at: number;
  fields_filled: number;
  fields_total: number;
  signed: boolean;
}

export interface SignResult {
  version_no: number;
  signer_public: string;
  doc_hash: string;
}

export interface UpdateOffer {
  available: boolean;
  version: string | null;
  notes: string | null;
  pub_date: string | null;
}

/** Bytes travel to the backend as a JSON array of numbers, */
export type ByteArray = number[];
/** or as their standard base64 text: a third longer than the bytes, where the array's text is about four times longer. */
export type Base64Text = string;

type None = Record<string, never>;

export interface Commands {
  lock_status: { args: None; result: { has_passphrase: boolean; unlocked: boolean } };
  set_passphrase: { args: { passphrase: string }; result: null };
  unlock: { args: { passphrase: string }; result: null };
  lock_app: { args: None; result: null };
  list_profiles: { args: None; result: Profile[] };
  create_profile: { args: { id: string; name: string }; result: null };
  delete_profile: { args: { id: string; passphrase: string }; result: null };
  list_data_points: { args: { profileId: string }; result: DataPoint[] };
  upsert_data_point: { args: { profileId: string; key: string; value: string }; result: null };
  delete_data_point: { args: { profileId: string; key: string }; result: null };
  export_vault: { args: { profileId: string; passphrase: string }; result: ByteArray };
  import_vault: { args: { profileId: string; passphrase: string; bytes: ByteArray }; result: number };
  register_companion: { args: { extensionId: string }; result: string };
  open_submit_url: { args: { url: string }; result: string };
  list_saved_forms: { args: { profileId: string }; result: SavedFormSummary[] };
  saved_form_pdf: { args: { instanceId: string; versionNo: number }; result: ArrayBuffer | ByteArray };
  sign_saved_form: { args: { instanceId: string }; result: SignResult };
  save_to_desktop: { args: { bytes: ByteArray; filename: string }; result: string };
  save_brought_form: {
    args: { profileId: string; name: string; fieldsFilled: number; fieldsTotal: number; pdf: ByteArray };
    result: { instance_id: string; version_no: number; saves: number };
  };
  download_form: { args: { url: string }; result: ArrayBuffer | ByteArray };
  web_search: { args: { query: string }; result: Array<{ title: string; url: string }> };
  guide_video: { args: None; result: ArrayBuffer | ByteArray };
  script_font: { args: { name: string }; result: ArrayBuffer | ByteArray };
  unlock_pdf: { args: { pdf: Base64Text }; result: ArrayBuffer | ByteArray };
  relock_pdf: { args: { pdf: Base64Text; original: Base64Text }; result: ArrayBuffer | ByteArray };
  // the frame's updater and process commands
  check: { args: None; result: UpdateOffer };
  download_and_install: { args: None; result: null };
  restart: { args: None; result: null };
}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]['args'];
export type ResultOf<K extends CommandName> = Commands[K]['result'];

/** Calls a command; rejects with the backend's error text. Commands without arguments take none. */
export type Call = <K extends CommandName>(
  name: K,
  ...args: ArgsOf<K> extends None ? [] : [ArgsOf<K>]
) => Promise<ResultOf<K>>;

export const call: Call = (name, ...args) => invoke(name, args[0] ?? {});

/** A raw-bytes answer as bytes, whether it came as an ArrayBuffer or as an array of numbers. */
export function bytesOf(answer: ArrayBuffer | ByteArray): Uint8Array {
  return answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer);
}

export function byteArray(bytes: Uint8Array): ByteArray {
  // An indexed copy: Array.from walks the view through its iterator, several times slower on a large file.
  const out = new Array<number>(bytes.length);
  for (let i = 0; i < bytes.length; i++) out[i] = bytes[i] ?? 0;
  return out;
}

// Longer runs of arguments than this overflow the stack of some engines.
const BASE64_CHUNK = 0x8000;

export function base64Text(bytes: Uint8Array): Base64Text {
  // The engine's own encoder where it has one (one pass in native code), else the bytes as a binary string.
  const native = (bytes as Uint8Array & { toBase64?: () => string }).toBase64;
  if (typeof native === 'function') return native.call(bytes);
  let binary = '';
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + BASE64_CHUNK));
  }
  return btoa(binary);
}
