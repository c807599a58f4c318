// The forms tab: bring a form, see it filled, review it, export it, submit it.
import type { DataPoint } from '../commands';
import type { UiStringFn } from '../i18n';
import { BusyLine, SECTION_NUMBER, Section, whileDisabled } from '../parts';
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

const textButton = { ...button, border: 'none', background: 'none', padding: '4px 0', color: colors.accentDark } as const;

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
          <span>
            {SECTION_NUMBER.forms} · {present ? t('forms.yourForm') : t('forms.chooseForm')}
          </span>
          {present && (
            <button
              id="forms-chooser-toggle"
              type="button"
              style={{ ...textButton, fontSize: 12, textTransform: 'none', letterSpacing: 0 }}
              onClick={() => set({ chooserOpen: !state.chooserOpen })}
            >
              {state.chooserOpen ? t('forms.hideChooser') : t('forms.otherForm')}
            </button>
          )}
        </span>
      }
    >
      {(!present || state.chooserOpen) && <Chooser t={t} forms={forms} />}
      <BusyLine id="forms-busy" text={state.busy} />
      {state.status !== '' && (
        <p id="forms-status" dir="auto" style={{ ...statusGreen, lineHeight: 1.5 }}>
          {state.status}
        </p>
      )}
      {state.doc !== null && !reviewing && (
        <div style={{ ...row, marginTop: 12 }}>
          <button id="sign-open" type="button" style={{ ...primaryButton, ...whileDisabled(busy) }} disabled={busy} onClick={openPad}>
            {t('forms.signOpen')}
          </button>
          <span style={note}>{t('forms.signHint')}</span>
        </div>
      )}
      {reviewing && (
        <Review t={t} forms={forms} dataPoints={dataPoints} fillLanguage={fillLanguage} fillLanguageName={fillLanguageName} />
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
            {t('forms.exportPdf')}
          </button>
          <span style={note}>{t('forms.exportNote')}</span>
        </div>
      )}
      <div style={{ marginTop: 12 }}>
        <button id="forms-tools" type="button" style={textButton} onClick={() => set({ toolsOpen: !state.toolsOpen })}>
          {state.toolsOpen ? t('forms.toolsHide') : t('forms.toolsShow')}
        </button>
        {state.toolsOpen && (
          <div style={{ ...row, marginTop: 6 }}>
            <button id="tool-demo" type="button" style={tool} disabled={busy} onClick={() => void flows.loadDemoFlatForm()}>
              {t('forms.demo')}
            </button>
            {state.doc !== null && (
              <>
                <button id="tool-fill" type="button" style={tool} disabled={busy} onClick={() => void flows.fillExistingFields()}>
                  {t('forms.fillExisting')}
                </button>
                <button id="tool-detect" type="button" style={tool} disabled={busy} onClick={() => void flows.detectAndFill()}>
                  {t('forms.detect')}
                </button>
                <button id="tool-sign" type="button" style={tool} disabled={busy} onClick={openPad}>
                  {t('forms.signTool')}
                </button>
              </>
            )}
          </div>
        )}
      </div>
      <Preview doc={state.doc} visible={!reviewing} onError={onError} />
      <SubmitField t={t} forms={forms} />
    </Section>
  );
}

function SubmitField({ t, forms }: { t: UiStringFn; forms: FormsScreen }) {
  const { state, set, flows } = forms;
  return (
    <div style={{ marginTop: 16, display: 'grid', gap: 6 }}>
      <span>{t('forms.submitNote')}</span>
      <div style={row}>
        <input
          id="submit-url"
          style={{ ...input, flex: '1 1 320px' }}
          placeholder={t('forms.submitPlaceholder')}
          dir="auto"
          value={state.submitUrl}
          onChange={(e) => set({ submitUrl: e.target.value })}
        />
        <button id="submit-online" type="button" style={button} onClick={() => void flows.submitOnline()}>
          {t('forms.submit')}
        </button>
      </div>
      {state.submitResult !== '' && (
        <p id="submit-result" dir="auto" style={{ margin: 0, fontSize: 14, color: state.submitResult.startsWith('WARNING') ? '#b35c00' : colors.green }}>
          {state.submitResult}
        </p>
      )}
    </div>
  );
}
