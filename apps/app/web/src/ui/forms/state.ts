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

/** What the sign pad opens with: a tool, or a stamp of the kind asked for. */
export type PadMode = 'pen' | 'text' | 'signature' | 'image';

export interface FormsState {
  /** The form being worked on, or null. */
  doc: Uint8Array | null;
  /** Counts the documents brought in, so a view of the old one (its page, its scroll) starts afresh. */
  docSerial: number;
  /** What runs now, for the busy line; empty when nothing does. */
  busy: string;
  /** A translation is running. */
  translating: boolean;
  /** Learned values are being stored. */
  learning: boolean;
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
  padMode: PadMode;
  learnSkips: ReadonlySet<string>;
  learnStatus: string;
  submitUrl: string;
  submitResult: string;
}

export const initialForms: FormsState = {
  doc: null,
  docSerial: 0,
  busy: '',
  translating: false,
  learning: false,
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
  padMode: 'pen',
  learnSkips: new Set(),
  learnStatus: '',
  submitUrl: '',
  submitResult: '',
};

type Settable = Pick<
  FormsState,
  | 'status'
  | 'office'
  | 'busy'
  | 'translating'
  | 'learning'
  | 'urlInput'
  | 'query'
  | 'results'
  | 'searching'
  | 'chooserOpen'
  | 'toolsOpen'
  | 'translationStatus'
  | 'signPadOpen'
  | 'padMode'
  | 'learnStatus'
  | 'submitUrl'
  | 'submitResult'
>;

export type FormsAction =
  | { type: 'set'; patch: Partial<Settable> }
  /** Another document becomes current (a fill, an Office file, an export, the demo, a flat form, a signed copy):
   * its review, if it has one, follows as its own action; the old one's review, edits and translation go. */
  | { type: 'document'; doc: Uint8Array | null; name: string }
  /** The reviewed form written again with its edits: the same form, so its view keeps its place. */
  | { type: 'reexported'; doc: Uint8Array }
  /** Another profile is chosen, or the chosen one removed: nothing of the old one's form may reach the new one. */
  | { type: 'profileChanged' }
  | { type: 'review'; fields: FormFieldInfo[]; name: string }
  | { type: 'reviewUnreadable' }
  | { type: 'edit'; name: string; value: string }
  | { type: 'translation'; side: 'label' | 'value'; name: string; text: string }
  | { type: 'clearTranslation' }
  /** A new form is being brought (a file, an address, the demo): the old status and Office result go. */
  | { type: 'newFormStarted' }
  /** A web search begins: the old results go while it runs. */
  | { type: 'searchStarted' }
  /** The review's translation begins afresh, saying so. */
  | { type: 'translationStarted'; status: string }
  /** Values typed in the review are being stored in the vault, saying so. */
  | { type: 'learningStarted'; status: string }
  | { type: 'learnSkip'; key: string; skip: boolean }
  | { type: 'learnSkipAll'; keys: readonly string[] }
  | { type: 'learnSaved'; status: string };

export type FormsPatch = Partial<Settable>;

export function formsReducer(state: FormsState, action: FormsAction): FormsState {
  switch (action.type) {
    case 'set':
      return { ...state, ...action.patch };
    case 'document':
      return {
        ...clearReview(state),
        doc: action.doc,
        docSerial: state.docSerial + 1,
        formName: action.name,
        signPadOpen: false,
        // The form brought is what the person looks at next: the chooser folds away above it.
        chooserOpen: false,
      };
    case 'reexported':
      return { ...state, doc: action.doc };
    case 'profileChanged':
      return {
        ...initialForms,
        urlInput: state.urlInput,
        query: state.query,
        results: state.results,
        searching: state.searching,
        docSerial: state.docSerial + 1,
      };
    case 'review':
      // A new document in the review: whatever was typed or translated for the old one no longer applies.
      return { ...clearReview(state), reviewFields: action.fields, formName: action.name };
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
    case 'newFormStarted':
      return { ...state, status: '', office: null };
    case 'searchStarted':
      return { ...state, searching: true, results: [] };
    case 'translationStarted':
      return {
        ...state,
        translatedLabels: {},
        translatedValues: {},
        translating: true,
        translationStatus: action.status,
      };
    case 'learningStarted':
      return { ...state, learning: true, learnStatus: action.status };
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

// The review belongs to one document: its fields, edits, translation and what the learn panel was told.
function clearReview(state: FormsState): FormsState {
  return {
    ...state,
    reviewFields: [],
    edits: new Map(),
    translatedLabels: {},
    translatedValues: {},
    translationStatus: '',
    learnSkips: new Set(),
    learnStatus: '',
  };
}

/** A form is present once there is a document or fields under review. */
export const formPresent = (s: FormsState): boolean => s.doc !== null || s.reviewFields.length > 0;

export const showsTranslation = (s: FormsState): boolean =>
  Object.keys(s.translatedLabels).length > 0 || Object.keys(s.translatedValues).length > 0;
