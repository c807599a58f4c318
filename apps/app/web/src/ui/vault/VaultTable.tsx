// The vault's data points as a table that draws only the rows near the view, so that a vault of any size opens at
// once; the page scrolls over all of them as if every row were there.
import { type CSSProperties, memo, useMemo } from 'react';
import type { DataPoint } from '../commands';
import type { UiStringFn } from '../i18n';
import { button, colors, input, mono, row } from '../style';
import { useRowWindow } from './useRowWindow';

const isImageValue = (value: string): boolean => value.startsWith('data:image');

const cell: CSSProperties = { padding: '7px 10px', verticalAlign: 'middle', textAlign: 'start' };
const small: CSSProperties = { ...button, fontSize: 13, padding: '4px 10px' };

// What the table hands on to every row unchanged.
interface RowShared {
  t: UiStringFn;
  editValue: string;
  onEditValue: (v: string) => void;
  onStartEdit: (key: string, value: string) => void;
  onSave: () => void;
  onEndEdit: () => void;
  onRemove: (key: string) => void;
}

interface RowProps extends RowShared {
  point: DataPoint;
  index: number;
  editing: boolean;
}

// A row redraws only when its own data point or edit state changes, so a long vault stays quick to update.
const sameRow = (a: RowProps, b: RowProps): boolean =>
  a.point.key === b.point.key &&
  a.point.value === b.point.value &&
  a.index % 2 === b.index % 2 &&
  a.editing === b.editing &&
  a.editValue === b.editValue &&
  a.t === b.t &&
  a.onEditValue === b.onEditValue &&
  a.onStartEdit === b.onStartEdit &&
  a.onSave === b.onSave &&
  a.onEndEdit === b.onEndEdit &&
  a.onRemove === b.onRemove;

const tableStyle: CSSProperties = { width: '100%', borderCollapse: 'collapse', tableLayout: 'fixed' };
const gapCell: CSSProperties = { padding: 0, border: 0 };

const VaultRow = memo(function VaultRow(p: RowProps) {
  const { t, point } = p;
  return (
    <tr
      style={{ background: p.index % 2 === 1 ? colors.stripe : '#fff' }}
      data-key={point.key}
      aria-rowindex={p.index + 1}
    >
      <td style={{ ...cell, width: '34%', fontFamily: mono, fontSize: 13, overflowWrap: 'anywhere' }}>
        <bdi>{point.key}</bdi>
      </td>
      <td style={{ ...cell, width: '46%' }}>
        {p.editing ? (
          <input
            className="edit-value"
            autoFocus
            dir="auto"
            value={p.editValue}
            onChange={(e) => p.onEditValue(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') p.onSave();
              if (e.key === 'Escape') p.onEndEdit();
            }}
            style={{ ...input, width: '100%', boxSizing: 'border-box' }}
          />
        ) : isImageValue(point.value) ? (
          <img
            src={point.value}
            alt={point.key}
            style={{
              maxHeight: 48,
              maxWidth: 160,
              display: 'block',
              border: `1px solid ${colors.border}`,
              borderRadius: 4,
            }}
          />
        ) : (
          <div
            dir="auto"
            style={{
              overflowWrap: 'anywhere',
              whiteSpace: 'pre-wrap',
              maxHeight: 120,
              overflowY: 'auto',
              textAlign: 'start',
            }}
          >
            {point.value}
          </div>
        )}
      </td>
      <td style={{ ...cell, whiteSpace: 'nowrap' }}>
        {p.editing ? (
          <span style={row}>
            <button type="button" className="save-edit" style={small} onClick={p.onSave}>
              {t('action.save')}
            </button>
            <button type="button" className="cancel-edit" style={small} onClick={p.onEndEdit}>
              {t('action.cancel')}
            </button>
          </span>
        ) : (
          <span style={row}>
            <button type="button" className="edit" style={small} onClick={() => p.onStartEdit(point.key, point.value)}>
              {t('action.edit')}
            </button>
            <button
              type="button"
              className="remove"
              style={{ ...small, color: colors.red }}
              onClick={() => p.onRemove(point.key)}
            >
              {t('action.remove')}
            </button>
          </span>
        )}
      </td>
    </tr>
  );
}, sameRow);

interface TableProps extends RowShared {
  dataPoints: DataPoint[];
  editingKey: string | null;
}

export const VaultTable = memo(function VaultTable(p: TableProps) {
  const { dataPoints, editingKey } = p;
  const keys = useMemo(() => dataPoints.map((point) => point.key), [dataPoints]);
  // the row being edited stays drawn when scrolled away, so its input keeps the focus and the typing
  const { body, parts } = useRowWindow(keys, editingKey);
  return (
    // aria-rowcount and aria-rowindex tell assistive technology of the rows that are not drawn
    <table
      id="vault-table"
      aria-rowcount={dataPoints.length > 0 ? dataPoints.length : undefined}
      style={{ ...tableStyle, maxWidth: 760, fontSize: 14 }}
    >
      {/* the columns' widths, whichever row comes first: with a fixed layout the first row sets them otherwise */}
      <colgroup>
        <col style={{ width: '34%' }} />
        <col style={{ width: '46%' }} />
        <col />
      </colgroup>
      <tbody ref={body}>
        {dataPoints.length === 0 ? (
          <tr>
            <td colSpan={3} style={{ ...cell, opacity: 0.6 }}>
              No data points. Add one (key = ontology key, e.g. full_name).
            </td>
          </tr>
        ) : (
          parts.map((part, n) => {
            if ('gap' in part) {
              return (
                <tr key={`gap:${n}`} aria-hidden="true">
                  <td colSpan={3} style={{ ...gapCell, height: part.gap }} />
                </tr>
              );
            }
            const point = dataPoints[part.row] as DataPoint;
            const editing = editingKey === point.key;
            return (
              <VaultRow
                key={`row:${point.key}`}
                t={p.t}
                point={point}
                index={part.row}
                editing={editing}
                editValue={editing ? p.editValue : ''}
                onEditValue={p.onEditValue}
                onStartEdit={p.onStartEdit}
                onSave={p.onSave}
                onEndEdit={p.onEndEdit}
                onRemove={p.onRemove}
              />
            );
          })
        )}
      </tbody>
    </table>
  );
});
