// The forms screen's state and how each step changes it: small pure functions the screen dispatches.
import type { FormFieldInfo } from '../../engine/pdf';

export interface OfficeResult {
  data: Uint8Array;
  kind: 'docx' | 'xlsx';
}

export interface SearchHit {
  title: string;
  url: string;
}

export interface FormsState {
  /** The form being worked on, or null. */
  doc: Uint8Array | null;
  reviewFields: FormFieldInfo[];
  formName: string;
  status: string;
  office: OfficeResult | null;
  urlInput: string;
  query: string;
  results: SearchHit[];
  searching: boolean;
  chooserOpen: boolean;
  toolsOpen: boolean;
  /** Field name → typed value; a Map keeps the order in which fields were first edited. */
  edits: ReadonlyMap<string, string>;
  translatedLabels: Readonly<Record<string, string>>;
  translatedValues: Readonly<Record<string, string>>;
  translationStatus: string;
  signPadOpen: boolean;
  learnSkips: ReadonlySet<string>;
  learnStatus: string;
  submitUrl: string;
  submitResult: string;
}

export const initialForms: FormsState = {
  doc: null,
  reviewFields: [],
  formName: '',
  status: '',
  office: null,
  urlInput: '',
  query: '',
  results: [],
  searching: false,
  chooserOpen: false,
  toolsOpen: false,
  edits: new Map(),
  translatedLabels: {},
  translatedValues: {},
  translationStatus: '',
  signPadOpen: false,
  learnSkips: new Set(),
  learnStatus: '',
  submitUrl: '',
  submitResult: '',
};

type Settable = Pick<
  FormsState,
  'doc' | 'status' | 'office' | 'urlInput' | 'query' | 'results' | 'searching' | 'chooserOpen' | 'toolsOpen' | 'translationStatus' | 'signPadOpen' | 'learnStatus' | 'submitUrl' | 'submitResult'
>;

export type FormsAction =
  | { type: 'set'; patch: Partial<Settable> }
  | { type: 'review'; fields: FormFieldInfo[]; name: string }
  | { type: 'reviewUnreadable' }
  | { type: 'edit'; name: string; value: string }
  | { type: 'translation'; side: 'label' | 'value'; name: string; text: string }
  | { type: 'clearTranslation' }
  | { type: 'learnSkip'; key: string; skip: boolean }
  | { type: 'learnSkipAll'; keys: readonly string[] }
  | { type: 'learnSaved'; status: string };

export type FormsPatch = Partial<Settable>;

export function formsReducer(state: FormsState, action: FormsAction): FormsState {
  switch (action.type) {
    case 'set':
      return { ...state, ...action.patch };
    case 'review':
      // A new document in the review: whatever was typed or translated for the old one no longer applies.
      return {
        ...state,
        reviewFields: action.fields,
        formName: action.name,
        edits: new Map(),
        translatedLabels: {},
        translatedValues: {},
        translationStatus: '',
      };
    case 'reviewUnreadable':
      return { ...state, reviewFields: [] };
    case 'edit':
      return { ...state, edits: new Map(state.edits).set(action.name, action.value) };
    case 'translation':
      return action.side === 'label'
        ? { ...state, translatedLabels: { ...state.translatedLabels, [action.name]: action.text } }
        : { ...state, translatedValues: { ...state.translatedValues, [action.name]: action.text } };
    case 'clearTranslation':
      return { ...state, translatedLabels: {}, translatedValues: {}, translationStatus: '' };
    case 'learnSkip': {
      const skips = new Set(state.learnSkips);
      if (action.skip) skips.add(action.key);
      else skips.delete(action.key);
      return { ...state, learnSkips: skips };
    }
    case 'learnSkipAll':
      return { ...state, learnSkips: new Set([...state.learnSkips, ...action.keys]) };
    case 'learnSaved':
      return { ...state, learnSkips: new Set(), learnStatus: action.status };
  }
}

/** A form is present once there is a document or fields under review. */
export const formPresent = (s: FormsState): boolean => s.doc !== null || s.reviewFields.length > 0;

export const showsTranslation = (s: FormsState): boolean =>
  Object.keys(s.translatedLabels).length > 0 || Object.keys(s.translatedValues).length > 0;
