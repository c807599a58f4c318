// Where a form comes from: this device or a share, a web address, or a web search.
import { whileDisabled } from '../parts';
import { colors, input, button, primaryButton, row, note } from '../style';
import type { FormsScreen } from './useForms';

const ACCEPT = 'application/pdf,image/png,image/jpeg,.pdf,.png,.jpg,.jpeg,.doc,.docx,.xls,.xlsx';

export function Chooser({ forms }: { forms: FormsScreen }) {
  const { state, set, flows } = forms;
  // One form at a time: nothing new is brought while a fill or a save runs.
  const busy = state.busy !== '';
  return (
    <div style={{ display: 'grid', gap: 12 }}>
      <p style={{ margin: 0, lineHeight: 1.5 }}>
        From <b>your device</b>, <b>a network share</b>, <b>a web link</b>, or <b>a web search</b> — read and filled
        here, then sent only where you choose.
      </p>
      <label style={{ display: 'grid', gap: 6 }}>
        <span>Open a form from this device or a network location:</span>
        <input
          id="forms-file"
          type="file"
          accept={ACCEPT}
          disabled={busy}
          onChange={(e) => {
            const file = e.target.files?.[0];
            // Cleared at once so that choosing the same file again is a new choice.
            e.target.value = '';
            if (file !== undefined) void flows.bringFile(file);
          }}
        />
      </label>
      <div style={{ display: 'grid', gap: 6 }}>
        <span>…or from the web (URL):</span>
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
            Fetch & fill
          </button>
        </div>
      </div>
      <div style={{ display: 'grid', gap: 6 }}>
        <span>…or search the web:</span>
        <div style={row}>
          <input
            id="forms-query"
            style={{ ...input, flex: '1 1 320px' }}
            placeholder="e.g. India passport renewal form"
            dir="auto"
            value={state.query}
            onChange={(e) => set({ query: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === 'Enter') void flows.searchForms();
            }}
          />
          <button
            id="forms-search"
            type="button"
            style={button}
            disabled={state.searching}
            onClick={() => void flows.searchForms()}
          >
            {state.searching ? 'Searching…' : 'Search'}
          </button>
        </div>
        <p style={{ ...note, margin: 0, color: '#8a5a00' }}>
          ⚠ Only your <b>search terms</b> leave the device — straight to DuckDuckGo, no tracking. Prefer? paste a URL
          instead.
        </p>
      </div>
      {state.results.length > 0 && (
        <div id="forms-results" style={{ display: 'grid', gap: 8 }}>
          <span>Results — “Fill this” downloads it on-device and fills it:</span>
          {state.results.map((hit, i) => (
            <div key={`${i}:${hit.url}`} style={{ display: 'flex', gap: 10, alignItems: 'flex-start' }}>
              <button
                type="button"
                className="fill-this"
                style={{ ...button, ...whileDisabled(busy) }}
                disabled={busy}
                onClick={() => void flows.fetchAndFill(hit.url)}
              >
                Fill this
              </button>
              <div style={{ minWidth: 0 }}>
                <b dir="auto">{hit.title}</b>
                <div
                  dir="ltr"
                  style={{ fontSize: 12, color: colors.faint, overflowWrap: 'anywhere', textAlign: 'start' }}
                >
                  {hit.url}
                </div>
              </div>
            </div>
          ))}
        </div>
      )}
      <p style={{ ...note, margin: 0 }}>
        Any form works, <b>automatically</b>: existing fields fill from your vault; a flat scan gets fields by on-device
        OCR, then exports a ready <code>filled.pdf</code>. PDFs, web links, Word and Excel.
      </p>
    </div>
  );
}
