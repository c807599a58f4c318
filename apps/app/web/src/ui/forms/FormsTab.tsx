// The forms tab's place in the shell. The forms screen itself arrives here; until then the tab says so calmly.
import type { DataPoint } from '../commands';
import type { UiStringFn } from '../i18n';
import { Section } from '../parts';
import { note } from '../style';

/** What the forms screen gets from the shell. */
export interface FormsTabProps {
  t: UiStringFn;
  profileId: string;
  dataPoints: DataPoint[];
  fillLanguage: string;
  loadDataPoints: (id: string) => Promise<void>;
  refreshSavedForms: (id: string) => Promise<void>;
  reportFailure: <T>(pending: Promise<T>) => Promise<T | undefined>;
  showError: (text: string) => void;
  setSavedPath: (path: string) => void;
  setPastStatus: (text: string) => void;
}

export function FormsTab(_props: FormsTabProps) {
  return (
    <Section heading="3 · Choose a form to fill" id="forms">
      <p style={{ ...note, margin: 0 }}>Bringing and filling forms comes to this tab in the next version of the app.</p>
    </Section>
  );
}
