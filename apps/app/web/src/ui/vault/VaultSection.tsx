// The chosen profile's data points as an editable table, the add and image rows, and the document import.
import { useEffect, useRef } from 'react';
import type { DataPoint } from '../commands';
import type { UiStringFn } from '../i18n';
import { Section } from '../parts';
import { button, colors, input, mono, note, primaryButton, row, rule } from '../style';
import { KNOWN_IMAGE_KEYS, KNOWN_KEYS, keySuggestions } from './known-keys';
import type { VaultOps } from './useVault';
import { VaultTable } from './VaultTable';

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
  return (
    <Section heading={<>2 · Vault — {profileName} (encrypted at rest)</>} id="vault">
      <VaultTable
        t={t}
        dataPoints={dataPoints}
        editingKey={vault.editingKey}
        editValue={vault.editValue}
        onEditValue={vault.set.editValue}
        onStartEdit={vault.startEdit}
        onSave={vault.saveEdit}
        onEndEdit={vault.endEdit}
        onRemove={vault.removeDataPoint}
      />

      <div style={{ ...row, marginTop: 12 }}>
        <input
          id="new-key"
          value={vault.newKey}
          placeholder="key (e.g. full_name)"
          list="known-keys"
          dir="ltr"
          onChange={(e) => vault.set.newKey(e.target.value)}
          style={{ ...input, fontFamily: mono, flex: '0 1 220px' }}
        />
        <input
          id="new-value"
          value={vault.newValue}
          placeholder="value"
          dir="auto"
          onChange={(e) => vault.set.newValue(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') void vault.addDataPoint();
          }}
          style={{ ...input, flex: '1 1 240px', maxWidth: 360 }}
        />
        <datalist id="known-keys">
          {keySuggestions(KNOWN_KEYS, dataPoints).map((key) => (
            <option key={key} value={key} />
          ))}
        </datalist>
        <datalist id="known-image-keys">
          {keySuggestions(KNOWN_IMAGE_KEYS, dataPoints).map((key) => (
            <option key={key} value={key} />
          ))}
        </datalist>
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
          list="known-image-keys"
          dir="ltr"
          onChange={(e) => vault.set.imageKey(e.target.value)}
          style={{ ...input, fontFamily: mono, flex: '0 1 38ch' }}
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
        Import a data source (passport, licence, business card…) — OCR runs on-device, recognised fields fill your
        profile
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
          <video
            id="camera-preview"
            ref={video}
            muted
            playsInline
            style={{ maxWidth: 420, width: '100%', borderRadius: 8, background: '#000' }}
          />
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
      {vault.importNote !== null && (
        <p id="import-note" dir="auto" style={{ ...note, marginTop: 8 }}>
          {vault.importNote}
        </p>
      )}
      {(vault.importedFields.length > 0 || vault.importedImage !== null) && (
        <div id="imported" style={{ marginTop: 10, padding: 12, background: colors.stripe, borderRadius: 8 }}>
          {vault.importedFields.map((field) => (
            <div key={field.ontology_key} style={{ fontFamily: mono, fontSize: 13, overflowWrap: 'anywhere' }}>
              <span dir="ltr">{field.ontology_key}</span> = <bdi dir="auto">{field.value}</bdi>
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
              <img
                src={vault.importedImage.url}
                alt={vault.importedImage.label}
                style={{ height: 46, borderRadius: 4 }}
              />
              <span>
                Also save the {vault.importedImage.label} image itself (
                <code style={{ fontFamily: mono }}>{vault.importedImage.key}</code>)
              </span>
            </label>
          )}
          <button
            id="save-imported"
            type="button"
            style={{ ...primaryButton, marginTop: 10 }}
            onClick={() => void vault.saveImportedFields()}
          >
            Save {vault.importedFields.length + (imageTicked ? 1 : 0)} to vault
          </button>
        </div>
      )}
    </div>
  );
}
