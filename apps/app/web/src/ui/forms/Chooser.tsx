// Where a form comes from: this device or a share, a web address, or a web search.
import type { UiStringFn } from '../i18n';
import { FileButton, whileDisabled } from '../parts';
import { Rich } from '../rich';
import { colors, input, button, primaryButton, row, note } from '../style';
import type { FormsScreen } from './useForms';

const ACCEPT = 'application/pdf,image/png,image/jpeg,.pdf,.png,.jpg,.jpeg,.doc,.docx,.xls,.xlsx';

export function Chooser({ t, forms }: { t: UiStringFn; forms: FormsScreen }) {
  const { state, set, flows } = forms;
  // One form at a time: nothing new is brought while a fill or a save runs.
  const busy = state.busy !== '';
  return (
    <div style={{ display: 'grid', gap: 12 }}>
      <p style={{ margin: 0, lineHeight: 1.5 }}>
        <Rich text={t('chooser.intro')} />
      </p>
      <div style={{ display: 'grid', gap: 6, justifyItems: 'start' }}>
        <span>{t('chooser.file')}</span>
        <FileButton
          id="forms-file"
          label={t('files.choose')}
          accept={ACCEPT}
          disabled={busy}
          onChange={(e) => {
            const file = e.target.files?.[0];
            // Cleared at once so that choosing the same file again is a new choice.
            e.target.value = '';
            if (file !== undefined) void flows.bringFile(file);
          }}
        />
      </div>
      <div style={{ display: 'grid', gap: 6 }}>
        <span>{t('chooser.url')}</span>
        <div style={row}>
          <input
            id="forms-url"
            style={{ ...input, flex: '1 1 320px' }}
            placeholder="https://example.gov/forms/form.pdf"
            dir="auto"
            value={state.urlInput}
            onChange={(e) => set({ urlInput: e.target.value })}
          />
          <button
            id="forms-fetch"
            type="button"
            style={{ ...primaryButton, ...whileDisabled(busy) }}
            disabled={busy}
            onClick={() => void flows.fetchAndFill()}
          >
            {t('chooser.fetch')}
          </button>
        </div>
      </div>
      <div style={{ display: 'grid', gap: 6 }}>
        <span>{t('chooser.search')}</span>
        <div style={row}>
          <input
            id="forms-query"
            style={{ ...input, flex: '1 1 320px' }}
            placeholder={t('chooser.searchPlaceholder')}
            dir="auto"
            value={state.query}
            onChange={(e) => set({ query: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === 'Enter') void flows.searchForms();
            }}
          />
          <button id="forms-search" type="button" style={button} disabled={state.searching} onClick={() => void flows.searchForms()}>
            {state.searching ? t('chooser.searching') : t('chooser.searchButton')}
          </button>
        </div>
        <p style={{ ...note, margin: 0, color: '#8a5a00' }}>
          <Rich text={t('chooser.searchNotice')} />
        </p>
      </div>
      {state.results.length > 0 && (
        <div id="forms-results" style={{ display: 'grid', gap: 8 }}>
          <span>{t('chooser.results', { fill: t('chooser.fillThis') })}</span>
          {state.results.map((hit, i) => (
            <div key={`${i}:${hit.url}`} style={{ display: 'flex', gap: 10, alignItems: 'flex-start' }}>
              <button
                type="button"
                className="fill-this"
                style={{ ...button, ...whileDisabled(busy) }}
                disabled={busy}
                onClick={() => void flows.fetchAndFill(hit.url)}
              >
                {t('chooser.fillThis')}
              </button>
              <div style={{ minWidth: 0 }}>
                <b dir="auto">{hit.title}</b>
                <div dir="ltr" style={{ fontSize: 12, color: colors.faint, overflowWrap: 'anywhere', textAlign: 'start' }}>
                  {hit.url}
                </div>
              </div>
            </div>
          ))}
        </div>
      )}
      <p style={{ ...note, margin: 0 }}>
        <Rich text={t('chooser.anyForm')} />
      </p>
    </div>
  );
}
