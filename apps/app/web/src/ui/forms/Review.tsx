// The review panel: the form's fields to correct, translate and keep, and the edits applied as a new file.
import { useMemo } from 'react';
import type { FormFieldInfo } from '../../engine/pdf';
import type { DataPoint } from '../commands';
import { FormCanvas } from '../form-canvas/FormCanvas';
import type { UiStringFn } from '../i18n';
import { whileDisabled } from '../parts';
import { button, colors, input, mono, note, primaryButton, row, select } from '../style';
import { displayLabel, displayLabels, formLanguage, learnRows, shownValue } from './review';
import { type PadMode, showsTranslation } from './state';
import { pendingCount } from './texts';
import type { FormsScreen } from './useForms';

export interface ReviewProps {
  t: UiStringFn;
  forms: FormsScreen;
  dataPoints: DataPoint[];
  fillLanguage: string;
  fillLanguageName: string;
}

const separator = <span style={{ width: 1, alignSelf: 'stretch', background: colors.border, margin: '0 4px' }} />;

export function Review({ t, forms, dataPoints, fillLanguage, fillLanguageName }: ReviewProps) {
  const { state, dispatch, set, flows } = forms;
  const openPad = (mode: PadMode) => state.doc !== null && set({ signPadOpen: true, padMode: mode });
  const translated = showsTranslation(state);
  const busy = state.busy !== '';
  // The form's own language, read from its texts: a translation goes from it, and only when it differs.
  const formLang = useMemo(() => formLanguage(state.reviewFields), [state.reviewFields]);
  const sameLanguage = formLang === fillLanguage;
  const rows = learnRows(state.edits, state.reviewFields, dataPoints);
  const edits = useMemo(() => Object.fromEntries(state.edits), [state.edits]);
  const names = useMemo(() => displayLabels(state.reviewFields), [state.reviewFields]);
  return (
    <div id="review" style={{ marginTop: 14, display: 'grid', gap: 12 }}>
      <div>
        <b>Review & edit the filled form</b> — check each value, then <b>Apply changes</b> to re-export.
      </div>
      <div style={row}>
        <button
          type="button"
          data-pad="pen"
          style={button}
          title="Draw with the pen — colour & size, undo"
          onClick={() => openPad('pen')}
        >
          ✎ Pen
        </button>
        <button
          type="button"
          data-pad="text"
          style={button}
          title="Type text anywhere on the form"
          onClick={() => openPad('text')}
        >
          T {t('sign.text')}
        </button>
        <button
          type="button"
          data-pad="signature"
          style={button}
          title="Place your signature — move & resize it"
          onClick={() => openPad('signature')}
        >
          ✍︎ Signature
        </button>
        <button
          type="button"
          data-pad="image"
          style={button}
          title="Place a photo or image — move & resize it"
          onClick={() => openPad('image')}
        >
          🖼 Image
        </button>
        {separator}
        <button
          id="review-translate"
          type="button"
          style={{ ...button, ...whileDisabled(sameLanguage || state.translating) }}
          disabled={sameLanguage || state.translating}
          onClick={() => void flows.translateReview()}
        >
          🌐 {sameLanguage ? 'Already in your language' : `Show whole form in ${fillLanguageName}`}
        </button>
        {translated && (
          <button
            id="review-original"
            type="button"
            style={button}
            onClick={() => dispatch({ type: 'clearTranslation' })}
          >
            ↩ Back to original
          </button>
        )}
        {state.translationStatus !== '' && (
          <span id="translation-status" dir="auto" style={{ ...note }}>
            {state.translationStatus}
          </span>
        )}
      </div>
      {state.doc !== null && (
        <FormCanvas
          key={state.docSerial}
          bytes={state.doc}
          edits={edits}
          onEdit={(name, value) => dispatch({ type: 'edit', name, value })}
          labels={state.translatedLabels}
          names={names}
          values={state.translatedValues}
          showTranslated={translated}
        />
      )}
      {rows.length > 0 && (
        <div
          id="learn"
          style={{ border: `1px solid ${colors.border}`, borderRadius: 10, padding: 12, background: '#fffdf4' }}
        >
          <div style={{ fontWeight: 600 }}>💡 New information found on this form — save it to your vault?</div>
          <p style={{ ...note, margin: '4px 0 8px' }}>
            Here is exactly what we found. Nothing is saved unless you say so, and it is stored only in your local vault
            on this device.
          </p>
          {rows.map((r) => (
            <label
              key={r.key}
              className="learn-row"
              style={{ display: 'flex', gap: 10, alignItems: 'flex-start', padding: '4px 0' }}
            >
              <input
                type="checkbox"
                data-key={r.key}
                checked={!state.learnSkips.has(r.key)}
                onChange={(e) => dispatch({ type: 'learnSkip', key: r.key, skip: !e.target.checked })}
              />
              <span style={{ minWidth: 180 }} dir="auto">
                {r.label}
                <div style={{ fontSize: 11, color: colors.faint, fontFamily: mono }}>{r.key}</div>
              </span>
              <span>
                <span dir="auto">{r.value}</span>
                {r.existing !== undefined && (
                  <div style={{ fontSize: 12, color: colors.grey }}>
                    replaces “<span dir="auto">{r.existing}</span>”
                  </div>
                )}
              </span>
            </label>
          ))}
          <div style={{ ...row, marginTop: 8 }}>
            <button
              id="learn-save"
              type="button"
              style={{ ...primaryButton, ...whileDisabled(state.learning) }}
              disabled={state.learning}
              onClick={() => void flows.saveLearnedValues()}
            >
              Save ticked to my vault
            </button>
            <button id="learn-skip" type="button" style={button} onClick={flows.notNow}>
              Not now
            </button>
            {state.learnStatus !== '' && (
              <span id="learn-status" dir="auto" style={note}>
                {state.learnStatus}
              </span>
            )}
          </div>
        </div>
      )}
      {rows.length === 0 && state.learnStatus !== '' && (
        <div id="learn-status" dir="auto" style={note}>
          {state.learnStatus}
        </div>
      )}
      <details>
        <summary style={{ cursor: 'pointer' }}>Prefer a list? Show every field as a key/value table</summary>
        <div style={{ maxHeight: 300, overflowY: 'auto', marginTop: 8 }}>
          <table id="review-table" style={{ borderCollapse: 'collapse', width: '100%', fontSize: 13 }}>
            <tbody>
              {state.reviewFields.map((field) => (
                <tr key={field.name} style={{ borderTop: `1px solid ${colors.border}` }}>
                  <td style={{ padding: '4px 8px', verticalAlign: 'top', width: '40%' }}>
                    <span dir="auto" style={{ overflowWrap: 'anywhere' }}>
                      {displayLabel(field)}
                    </span>
                    {state.translatedLabels[field.name] !== undefined && (
                      <div className="translated-label" dir="auto" style={{ color: colors.accentDark }}>
                        {state.translatedLabels[field.name]}
                      </div>
                    )}
                  </td>
                  <td style={{ padding: '4px 8px' }}>
                    <FieldInput
                      field={field}
                      value={shownValue(field, state.edits)}
                      onEdit={(value) => dispatch({ type: 'edit', name: field.name, value })}
                    />
                    {state.translatedValues[field.name] !== undefined && (
                      <div className="translated-value" dir="auto" style={{ color: colors.accentDark }}>
                        {state.translatedValues[field.name]}
                      </div>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </details>
      <div style={row}>
        <button
          id="apply-edits"
          type="button"
          style={{ ...primaryButton, ...whileDisabled(state.edits.size === 0 || busy) }}
          disabled={state.edits.size === 0 || busy}
          onClick={() => void flows.applyEdits()}
        >
          Apply changes & re-export
        </button>
        <span id="pending-count" dir="auto" style={note}>
          {pendingCount(state.edits.size, state.reviewFields.length)}
        </span>
      </div>
    </div>
  );
}

function FieldInput({
  field,
  value,
  onEdit,
}: {
  field: FormFieldInfo;
  value: string;
  onEdit: (value: string) => void;
}) {
  const attrs = { 'data-field': field.name };
  if (field.kind === 'radio' || field.kind === 'dropdown') {
    return (
      <select
        {...attrs}
        dir="auto"
        style={{ ...select, width: '100%' }}
        value={value}
        onChange={(e) => onEdit(e.target.value)}
      >
        <option value="">(none)</option>
        {(field.options ?? []).map((option) => (
          <option key={option} value={option}>
            {option}
          </option>
        ))}
      </select>
    );
  }
  if (field.kind === 'check') {
    return (
      <input
        {...attrs}
        type="checkbox"
        checked={value === 'Yes'}
        onChange={(e) => onEdit(e.target.checked ? 'Yes' : 'Off')}
      />
    );
  }
  return (
    <input
      {...attrs}
      dir="auto"
      style={{ ...input, width: '100%', boxSizing: 'border-box' }}
      value={value}
      onChange={(e) => onEdit(e.target.value)}
    />
  );
}
