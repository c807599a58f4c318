// The chosen profile's data points as an editable table, the add and image rows, and the document import.
import { type CSSProperties, memo, startTransition, useEffect, useRef, useState } from 'react';
import type { DataPoint } from '../commands';
import type { UiStringFn } from '../i18n';
import { Section } from '../parts';
import { button, colors, input, mono, note, primaryButton, row, rule } from '../style';
import type { VaultOps } from './useVault';

export const isImageValue = (value: string): boolean => value.startsWith('data:image');

const cell: CSSProperties = { padding: '7px 10px', verticalAlign: 'middle', textAlign: 'start' };
const small: CSSProperties = { ...button, fontSize: 13, padding: '4px 10px' };

interface RowProps {
  t: UiStringFn;
  point: DataPoint;
  index: number;
  editing: boolean;
  editValue: string;
  onEditValue: (v: string) => void;
  onStartEdit: (key: string, value: string) => void;
  onSave: () => void;
  onEndEdit: () => void;
  onRemove: (key: string) => void;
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
// The first rows fill the window; the rest follow a frame at a time, so opening the tab never blocks for long.
const FIRST_ROWS = 30;
const MORE_ROWS = 30;

const VaultRow = memo(function VaultRow(p: RowProps) {
  const { t, point } = p;
  return (
    <tr style={{ background: p.index % 2 === 1 ? colors.stripe : '#fff' }} data-key={point.key}>
      <td style={{ ...cell, width: '34%', fontFamily: mono, fontSize: 13, overflowWrap: 'anywhere' }}>{point.key}</td>
      <td style={{ ...cell, width: '46%' }}>
        {p.editing ? (
          <input
            className="edit-value"
            autoFocus
            value={p.editValue}
            onChange={(e) => p.onEditValue(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') p.onSave();
              if (e.key === 'Escape') p.onEndEdit();
            }}
            style={{ ...input, width: '100%', boxSizing: 'border-box' }}
          />
        ) : isImageValue(point.value) ? (
          <img src={point.value} alt={point.key} style={{ maxHeight: 48, maxWidth: 160, display: 'block', border: `1px solid ${colors.border}`, borderRadius: 4 }} />
        ) : (
          <div style={{ overflowWrap: 'anywhere', whiteSpace: 'pre-wrap', maxHeight: 120, overflowY: 'auto' }}>{point.value}</div>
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
            <button type="button" className="remove" style={{ ...small, color: colors.red }} onClick={() => p.onRemove(point.key)}>
              {t('action.remove')}
            </button>
          </span>
        )}
      </td>
    </tr>
  );
}, sameRow);

export function VaultSection({
  t,
  profileName,
  dataPoints,
  vault,
}: {
  t: UiStringFn;
  profileName: string;
  dataPoints: DataPoint[];
  vault: VaultOps;
}) {
  const imageInput = useRef<HTMLInputElement>(null);
  const [shown, setShown] = useState(FIRST_ROWS);
  useEffect(() => {
    if (shown >= dataPoints.length) return;
    const next = requestAnimationFrame(() => startTransition(() => setShown((n) => n + MORE_ROWS)));
    return () => cancelAnimationFrame(next);
  }, [shown, dataPoints.length]);
  return (
    <Section heading={<>2 · Vault — {profileName} (encrypted at rest)</>} id="vault">
      <table id="vault-table" style={{ ...tableStyle, maxWidth: 760, fontSize: 14 }}>
        <tbody>
          {dataPoints.length === 0 ? (
            <tr>
              <td colSpan={3} style={{ ...cell, opacity: 0.6 }}>
                No data points. Add one (key = ontology key, e.g. full_name).
              </td>
            </tr>
          ) : (
            dataPoints.slice(0, shown).map((point, index) => (
              <VaultRow
                key={point.key}
                t={t}
                point={point}
                index={index}
                editing={vault.editingKey === point.key}
                editValue={vault.editingKey === point.key ? vault.editValue : ''}
                onEditValue={vault.set.editValue}
                onStartEdit={vault.startEdit}
                onSave={vault.saveEdit}
                onEndEdit={vault.endEdit}
                onRemove={vault.removeDataPoint}
              />
            ))
          )}
        </tbody>
      </table>

      <div style={{ ...row, marginTop: 12 }}>
        <input
          id="new-key"
          value={vault.newKey}
          placeholder="key (e.g. full_name)"
          onChange={(e) => vault.set.newKey(e.target.value)}
          style={{ ...input, fontFamily: mono, flex: '0 1 220px' }}
        />
        <input
          id="new-value"
          value={vault.newValue}
          placeholder="value"
          onChange={(e) => vault.set.newValue(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') void vault.addDataPoint();
          }}
          style={{ ...input, flex: '1 1 240px', maxWidth: 360 }}
        />
        <button id="add-data-point" type="button" style={button} onClick={() => void vault.addDataPoint()}>
          {t('action.save')}
        </button>
      </div>

      <div style={{ ...row, marginTop: 10, fontSize: 14 }}>
        <span>Add image (photo / signature):</span>
        <input
          id="image-key"
          value={vault.imageKey}
          placeholder="key (e.g. profile_photo, signature)"
          onChange={(e) => vault.set.imageKey(e.target.value)}
          style={{ ...input, fontFamily: mono, flex: '0 1 260px' }}
        />
        <input
          id="image-file"
          ref={imageInput}
          type="file"
          accept="image/png,image/jpeg"
          onChange={(e) => {
            const file = e.target.files?.[0];
            // with a blank key the choice does nothing and the input keeps it
            if (file === undefined || vault.imageKey.trim() === '') return;
            const key = vault.imageKey;
            void vault.addImageDataPoint(key, file).then(() => {
              vault.set.imageKey('');
              if (imageInput.current !== null) imageInput.current.value = '';
            });
          }}
          style={{ fontSize: 13 }}
        />
      </div>

      <hr style={rule} />
      <ImportPanel vault={vault} t={t} />
    </Section>
  );
}

function ImportPanel({ vault, t }: { vault: VaultOps; t: UiStringFn }) {
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const element = video.current;
    if (element === null || vault.stream === null) return;
    element.srcObject = vault.stream;
    element.play().catch(() => {
      // the preview may refuse to start on its own; the stream is still held
    });
  }, [vault.stream]);

  const imageTicked = vault.importedImage !== null && vault.saveImage;
  return (
    <div id="id-import">
      <p style={{ ...note, margin: '0 0 8px' }}>
        Import a data source (passport, licence, business card…) — OCR runs on-device, recognised fields fill your profile
      </p>
      <div style={row}>
        <input
          id="id-file"
          type="file"
          accept="image/*"
          onChange={(e) => {
            const file = e.target.files?.[0];
            e.target.value = '';
            if (file !== undefined) void vault.importIdImage(file);
          }}
          style={{ fontSize: 13 }}
        />
        {!vault.cameraOn && (
          <button id="camera-start" type="button" style={button} onClick={() => void vault.startCamera()}>
            📷 Scan with camera
          </button>
        )}
      </div>
      {vault.cameraOn && (
        <div style={{ marginTop: 10 }}>
          <video id="camera-preview" ref={video} muted playsInline style={{ maxWidth: 420, width: '100%', borderRadius: 8, background: '#000' }} />
          <div style={{ ...row, marginTop: 6 }}>
            <button
              id="camera-capture"
              type="button"
              style={primaryButton}
              onClick={() => {
                if (video.current !== null) void vault.captureFrame(video.current);
              }}
            >
              Capture &amp; read
            </button>
            <button id="camera-stop" type="button" style={button} onClick={vault.stopCamera}>
              {t('action.cancel')}
            </button>
          </div>
        </div>
      )}
      {vault.progress !== null && (
        <p id="reading-progress" style={{ ...note, marginTop: 8 }}>
          reading… {vault.progress}%
        </p>
      )}
      {(vault.importedFields.length > 0 || vault.importedImage !== null) && (
        <div id="imported" style={{ marginTop: 10, padding: 12, background: colors.stripe, borderRadius: 8 }}>
          {vault.importedFields.map((field) => (
            <div key={field.ontology_key} style={{ fontFamily: mono, fontSize: 13, overflowWrap: 'anywhere' }}>
              {field.ontology_key} = {field.value}
            </div>
          ))}
          {vault.importedImage !== null && (
            <label style={{ ...row, marginTop: 8, fontSize: 14 }}>
              <input
                id="save-image"
                type="checkbox"
                checked={vault.saveImage}
                onChange={(e) => vault.set.saveImage(e.target.checked)}
              />
              <img src={vault.importedImage.url} alt={vault.importedImage.label} style={{ height: 46, borderRadius: 4 }} />
              <span>
                Also save the {vault.importedImage.label} image itself (
                <code style={{ fontFamily: mono }}>{vault.importedImage.key}</code>)
              </span>
            </label>
          )}
          <button id="save-imported" type="button" style={{ ...primaryButton, marginTop: 10 }} onClick={() => void vault.saveImportedFields()}>
            Save {vault.importedFields.length + (imageTicked ? 1 : 0)} to vault
          </button>
        </div>
      )}
    </div>
  );
}
