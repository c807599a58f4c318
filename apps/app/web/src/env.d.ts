/// <reference types="vite/client" />
// Build settings that the web build reads from its environment (apps/app/config passes them).
interface ImportMetaEnv {
  /** The remote recognition-data folder, an address ending in /o/tesseract; empty or absent: none. */
  readonly VITE_OCR_DATA_REMOTE_PREFIX?: string;
}

/** Whether this build carries the hooks that the window tests drive. */
declare const __AUTOMATION_HOOKS__: boolean;
