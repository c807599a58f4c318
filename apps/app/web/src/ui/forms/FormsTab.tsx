// The forms tab: bring a form, see it filled, review it, export it, submit it.
import type { DataPoint } from '../commands';
import type { UiStringFn } from '../i18n';
import { BusyLine, Section, whileDisabled } from '../parts';
import { button, colors, input, note, primaryButton, row, statusGreen } from '../style';
import { Chooser } from './Chooser';
import { Preview } from './Preview';
import { Review } from './Review';
import { formPresent } from './state';
import type { FormsScreen } from './useForms';

/** What the forms screen gets from the shell. */
export interface FormsTabProps {
  t: UiStringFn;
  forms: FormsScreen;
  dataPoints: DataPoint[];
  fillLanguage: string;
  fillLanguageName: string;
  onError: (text: string) => void;
}

const textButton = {
  ...button,
  border: 'none',
  background: 'none',
  padding: '4px 0',
  color: colors.accentDark,
} as const;

export function FormsTab({ t, forms, dataPoints, fillLanguage, fillLanguageName, onError }: FormsTabProps) {
  const { state, set, flows } = forms;
  const present = formPresent(state);
  const reviewing = state.reviewFields.length > 0;
  const busy = state.busy !== '';
  const openPad = () => state.doc !== null && set({ signPadOpen: true, padMode: 'pen' });
  const tool = { ...button, ...whileDisabled(busy) };
  return (
    <Section
      id="forms"
      heading={
        <span style={{ display: 'flex', gap: 12, alignItems: 'center' }}>
          <span>3 · {present ? 'Your form' : 'Choose a form to fill'}</span>
          {present && (
            <button
              id="forms-chooser-toggle"
              type="button"
              style={{ ...textButton, fontSize: 12, textTransform: 'none', letterSpacing: 0 }}
              onClick={() => set({ chooserOpen: !state.chooserOpen })}
            >
              {state.chooserOpen ? '▾ Hide' : '▸ Choose a different form'}
            </button>
          )}
        </span>
      }
    >
      {(!present || state.chooserOpen) && <Chooser forms={forms} />}
      <BusyLine id="forms-busy" text={state.busy} />
      {state.status !== '' && (
        <p id="forms-status" dir="auto" style={{ ...statusGreen, lineHeight: 1.5 }}>
          {state.status}
        </p>
      )}
      {state.doc !== null && !reviewing && (
        <div style={{ ...row, marginTop: 12 }}>
          <button
            id="sign-open"
            type="button"
            style={{ ...primaryButton, ...whileDisabled(busy) }}
            disabled={busy}
            onClick={openPad}
          >
            Sign / annotate ✍︎ — draw, type, or place your signature & photo
          </button>
          <span style={note}>pen colour & size · undo · move/resize placed images</span>
        </div>
      )}
      {reviewing && (
        <Review
          t={t}
          forms={forms}
          dataPoints={dataPoints}
          fillLanguage={fillLanguage}
          fillLanguageName={fillLanguageName}
        />
      )}
      {state.office !== null && (
        <div style={{ ...row, marginTop: 12 }}>
          <button
            id="office-export"
            type="button"
            style={{ ...primaryButton, ...whileDisabled(busy) }}
            disabled={busy}
            onClick={() => void flows.exportOfficeAsPdf()}
          >
            Export as PDF (on-device)
          </button>
          <span style={note}>Content export — readable & signable. Pixel-faithful layout is a future option.</span>
        </div>
      )}
      <div style={{ marginTop: 12 }}>
        <button id="forms-tools" type="button" style={textButton} onClick={() => set({ toolsOpen: !state.toolsOpen })}>
          {state.toolsOpen ? '▾ Hide manual/demo tools' : '▸ Manual & demo tools'}
        </button>
        {state.toolsOpen && (
          <div style={{ ...row, marginTop: 6 }}>
            <button
              id="tool-demo"
              type="button"
              style={tool}
              disabled={busy}
              onClick={() => void flows.loadDemoFlatForm()}
            >
              Generate flat sample PDF (demo)
            </button>
            {state.doc !== null && (
              <>
                <button
                  id="tool-fill"
                  type="button"
                  style={tool}
                  disabled={busy}
                  onClick={() => void flows.fillExistingFields()}
                >
                  {t('forms.fillExisting')}
                </button>
                <button
                  id="tool-detect"
                  type="button"
                  style={tool}
                  disabled={busy}
                  onClick={() => void flows.detectAndFill()}
                >
                  Detect fields (OCR)
                </button>
                <button id="tool-sign" type="button" style={tool} disabled={busy} onClick={openPad}>
                  Sign / annotate ✍︎
                </button>
              </>
            )}
          </div>
        )}
      </div>
      <Preview doc={state.doc} visible={!reviewing} onError={onError} />
      <SubmitField forms={forms} />
    </Section>
  );
}

function SubmitField({ forms }: { forms: FormsScreen }) {
  const { state, set, flows } = forms;
  return (
    <div style={{ marginTop: 16, display: 'grid', gap: 6 }}>
      <span>Submit online — opens the vendor page; you submit there (device → vendor, we never proxy)</span>
      <div style={row}>
        <input
          id="submit-url"
          style={{ ...input, flex: '1 1 320px' }}
          placeholder="Submission URL (vendor / gov site)"
          dir="auto"
          value={state.submitUrl}
          onChange={(e) => set({ submitUrl: e.target.value })}
        />
        <button id="submit-online" type="button" style={button} onClick={() => void flows.submitOnline()}>
          Submit online
        </button>
      </div>
      {state.submitResult !== '' && (
        <p
          id="submit-result"
          dir="auto"
          style={{
            margin: 0,
            fontSize: 14,
            color: state.submitResult.startsWith('WARNING') ? '#b35c00' : colors.green,
          }}
        >
          {state.submitResult}
        </p>
      )}
    </div>
  );
}
