// The shell's state and every change to it, as pure functions: the lock, the languages, the profiles, the tabs,
// the error line and the removal confirmation. Answers from the backend arrive as actions.
import type { DataPoint, Profile, SavedFormSummary } from '../commands';

export type Tab = 'setup' | 'forms' | 'history' | 'docs';
export const TABS: readonly Tab[] = ['setup', 'forms', 'history', 'docs'];

export interface ShellState {
  locked: boolean;
  hasPassphrase: boolean;
  lockInput: string;
  lockError: string;
  uiLang: string;
  fillLang: string;
  profiles: Profile[];
  chosen: string | null;
  dataPoints: DataPoint[];
  tab: Tab;
  error: string;
  newProfileName: string;
  removalTarget: string | null;
  removalPassphrase: string;
  removalError: string | null;
  savedForms: SavedFormSummary[];
  pastStatus: string;
  savedPath: string;
  /** The profile the screens' work (a form, imported fields, an open edit) belongs to; it outlives a lock. */
  owner: string | null;
  /** Changes whenever that work passes to another profile, which drops the old one's. */
  workSerial: number;
}

export function initialShell(uiLang: string): ShellState {
  return {
    locked: true,
    hasPassphrase: false,
    lockInput: '',
    lockError: '',
    uiLang,
    fillLang: 'en',
    profiles: [],
    chosen: null,
    dataPoints: [],
    tab: 'setup',
    error: '',
    newProfileName: '',
    removalTarget: null,
    removalPassphrase: '',
    removalError: null,
    savedForms: [],
    pastStatus: '',
    savedPath: '',
    owner: null,
    workSerial: 0,
  };
}

export type ShellAction =
  | { type: 'lockStatus'; hasPassphrase: boolean; unlocked: boolean }
  | { type: 'lockInput'; text: string }
  | { type: 'lockError'; text: string }
  | { type: 'unlocked' }
  | { type: 'locked' }
  | { type: 'uiLang'; code: string }
  | { type: 'fillLang'; code: string }
  | { type: 'profiles'; profiles: Profile[] }
  | { type: 'choose'; id: string }
  | { type: 'dataPoints'; profileId: string; points: DataPoint[]; fillCodes: ReadonlySet<string> }
  | { type: 'tab'; tab: Tab }
  | { type: 'error'; text: string }
  | { type: 'newProfileName'; text: string }
  | { type: 'openRemoval'; id: string }
  | { type: 'removalPassphrase'; text: string }
  | { type: 'removalError'; text: string }
  | { type: 'closeRemoval' }
  | { type: 'profileRemoved'; id: string }
  | { type: 'savedForms'; profileId: string; forms: SavedFormSummary[] }
  | { type: 'pastStatus'; text: string }
  | { type: 'savedPath'; path: string };

export function tabEnabled(state: Pick<ShellState, 'chosen'>, tab: Tab): boolean {
  return (tab !== 'forms' && tab !== 'history') || state.chosen !== null;
}

export function shellReducer(state: ShellState, action: ShellAction): ShellState {
  switch (action.type) {
    case 'lockStatus':
      return { ...state, hasPassphrase: action.hasPassphrase, locked: !action.unlocked };
    case 'lockInput':
      return { ...state, lockInput: action.text };
    case 'lockError':
      return { ...state, lockError: action.text };
    case 'unlocked':
      return { ...state, hasPassphrase: true, lockInput: '', lockError: '', locked: false };
    case 'locked':
      return { ...state, chosen: null, locked: true };
    case 'uiLang':
      return { ...state, uiLang: action.code };
    case 'fillLang':
      return { ...state, fillLang: action.code };
    case 'profiles':
      return { ...state, profiles: action.profiles };
    case 'choose':
      // Choosing the same profile again (after a lock, say) keeps its work; another one starts clean.
      return action.id === state.owner
        ? { ...state, chosen: action.id }
        : { ...state, chosen: action.id, owner: action.id, workSerial: state.workSerial + 1 };
    case 'dataPoints': {
      // An answer for a profile that is no longer chosen would show (and let one edit) the wrong vault.
      if (action.profileId !== state.chosen) return state;
      const native = action.points.find((p) => p.key === 'native_language');
      const fillLang = native !== undefined && action.fillCodes.has(native.value) ? native.value : state.fillLang;
      return { ...state, dataPoints: action.points, fillLang };
    }
    case 'tab':
      return tabEnabled(state, action.tab) ? { ...state, tab: action.tab } : state;
    case 'error':
      return { ...state, error: action.text };
    case 'newProfileName':
      return { ...state, newProfileName: action.text };
    case 'openRemoval':
      return { ...state, removalTarget: action.id };
    case 'removalPassphrase':
      return { ...state, removalPassphrase: action.text, removalError: null };
    case 'removalError':
      return { ...state, removalError: action.text };
    case 'closeRemoval':
      return { ...state, removalTarget: null, removalPassphrase: '', removalError: null };
    case 'profileRemoved': {
      const next = action.id === state.chosen ? { ...state, chosen: null, dataPoints: [] } : state;
      return action.id === state.owner ? { ...next, owner: null, workSerial: state.workSerial + 1 } : next;
    }
    case 'savedForms':
      return action.profileId === state.chosen ? { ...state, savedForms: action.forms } : state;
    case 'pastStatus':
      return { ...state, pastStatus: action.text };
    case 'savedPath':
      return { ...state, savedPath: action.path };
  }
}

/** The removal confirmation shows only for the profile it was opened for, while that one is chosen. */
export function removalOpen(state: Pick<ShellState, 'chosen' | 'removalTarget'>): boolean {
  return state.chosen !== null && state.removalTarget === state.chosen;
}
