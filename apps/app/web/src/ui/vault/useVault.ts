// The vault section's state and operations: the data-point table, image rows, document import and the camera.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { Call } from '../commands';
import { plainError } from '../plain-error';
import { readAsDataUrl } from '../files';
import type { ShellOps } from '../shell/useShell';
import type { IdentityReader, ImageClass, ImportedField } from './identity-reader';
import { readDocument } from './read-document';
import { useLatest } from '../use-latest';

export interface ImportedImage extends ImageClass {
  url: string;
}

export interface VaultOps {
  editingKey: string | null;
  editValue: string;
  newKey: string;
  newValue: string;
  imageKey: string;
  importedFields: ImportedField[];
  importedImage: ImportedImage | null;
  /** Said when the last document was read in English instead of the fill language. */
  importNote: string | null;
  saveImage: boolean;
  progress: number | null;
  cameraOn: boolean;
  stream: MediaStream | null;
  set: {
    editValue: (v: string) => void;
    newKey: (v: string) => void;
    newValue: (v: string) => void;
    imageKey: (v: string) => void;
    saveImage: (v: boolean) => void;
  };
  addDataPoint: () => Promise<void>;
  addImageDataPoint: (key: string, file: Blob) => Promise<void>;
  startEdit: (key: string, value: string) => void;
  endEdit: () => void;
  saveEdit: () => Promise<void>;
  removeDataPoint: (key: string) => Promise<void>;
  importIdImage: (file: Blob) => Promise<void>;
  saveImportedFields: () => Promise<void>;
  startCamera: () => Promise<void>;
  stopCamera: () => void;
  captureFrame: (video: HTMLVideoElement) => Promise<void>;
  /** Drops what belongs to the profile the work was for: imported fields, an open edit, typed inputs. */
  resetWork: () => void;
}

export function useVault(call: Call, shell: ShellOps, identity: () => Promise<IdentityReader>): VaultOps {
  const [editingKey, setEditingKey] = useState<string | null>(null);
  const [editValue, setEditValue] = useState('');
  const [newKey, setNewKey] = useState('');
  const [newValue, setNewValue] = useState('');
  const [imageKey, setImageKey] = useState('');
  const [importedFields, setImportedFields] = useState<ImportedField[]>([]);
  const [importedImage, setImportedImage] = useState<ImportedImage | null>(null);
  const [importNote, setImportNote] = useState<string | null>(null);
  const [saveImage, setSaveImage] = useState(true);
  const [progress, setProgress] = useState<number | null>(null);
  const [stream, setStream] = useState<MediaStream | null>(null);
  const streamRef = useRef<MediaStream | null>(null);

  const { reportFailure, loadDataPoints, showError } = shell;
  const chosen = shell.state.chosen;
  const fillLang = shell.state.fillLang;
  const workSerial = shell.state.workSerial;
  const latest = useLatest({
    chosen,
    fillLang,
    workSerial,
    newKey,
    newValue,
    editingKey,
    editValue,
    importedFields,
    importedImage,
    saveImage,
  });

  const upsert = useCallback(
    (profileId: string, key: string, value: string) =>
      reportFailure(call('upsert_data_point', { profileId, key, value })),
    [call, reportFailure],
  );

  const addDataPoint = useCallback(async () => {
    const { chosen: id, newKey: key, newValue: value } = latest.current;
    if (id === null || key.trim() === '') return;
    await upsert(id, key.trim(), value);
    setNewKey('');
    setNewValue('');
    await loadDataPoints(id);
  }, [latest, upsert, loadDataPoints]);

  const addImageDataPoint = useCallback(
    async (key: string, file: Blob) => {
      const id = latest.current.chosen;
      if (id === null || key.trim() === '') return;
      let url: string;
      try {
        url = await readAsDataUrl(file);
      } catch (err) {
        showError(plainError(err));
        return;
      }
      await upsert(id, key.trim(), url);
      await loadDataPoints(id);
    },
    [latest, upsert, loadDataPoints, showError],
  );

  const startEdit = useCallback((key: string, value: string) => {
    setEditingKey(key);
    setEditValue(value);
  }, []);
  const endEdit = useCallback(() => setEditingKey(null), []);

  const saveEdit = useCallback(async () => {
    const { chosen: id, editingKey: key, editValue: value } = latest.current;
    if (id === null || key === null) return;
    await upsert(id, key, value.trim());
    setEditingKey(null);
    setEditValue('');
    await loadDataPoints(id);
  }, [latest, upsert, loadDataPoints]);

  const removeDataPoint = useCallback(
    async (key: string) => {
      const id = latest.current.chosen;
      if (id === null) return;
      await reportFailure(call('delete_data_point', { profileId: id, key }));
      await loadDataPoints(id);
    },
    [latest, reportFailure, call, loadDataPoints],
  );

  const importIdImage = useCallback(
    async (file: Blob) => {
      setImportedFields([]);
      setImportedImage(null);
      setImportNote(null);
      setProgress(0);
      // A document read for one profile is not offered to another chosen while it was read.
      const serial = latest.current.workSerial;
      try {
        let url = '';
        try {
          url = await readAsDataUrl(file);
        } catch {
          url = '';
        }
        const read = await readDocument(file, url, await identity(), latest.current.fillLang, setProgress);
        if (latest.current.workSerial !== serial) return;
        setImportedFields(read.fields);
        setImportNote(read.note ?? null);
        if (read.image !== null) {
          setImportedImage(read.image);
          setSaveImage(true);
        }
        if (read.failure !== null) showError(read.failure);
      } catch (err) {
        showError(plainError(err));
      } finally {
        setProgress(null);
      }
    },
    [identity, latest, showError],
  );

  const saveImportedFields = useCallback(async () => {
    const { chosen: id, importedFields: fields, importedImage: image, saveImage: withImage } = latest.current;
    if (id === null) return;
    for (const field of fields) await upsert(id, field.ontology_key, field.value);
    if (image !== null && withImage) await upsert(id, image.key, image.url);
    setImportedFields([]);
    setImportedImage(null);
    setImportNote(null);
    await loadDataPoints(id);
  }, [latest, upsert, loadDataPoints]);

  const stopCamera = useCallback(() => {
    for (const track of streamRef.current?.getTracks() ?? []) track.stop();
    streamRef.current = null;
    setStream(null);
  }, []);

  const startCamera = useCallback(async () => {
    try {
      if (navigator.mediaDevices?.getUserMedia === undefined) throw new Error('this window offers no camera');
      const media = await navigator.mediaDevices.getUserMedia({ video: { facingMode: 'environment' }, audio: false });
      streamRef.current = media;
      setStream(media);
    } catch (err) {
      showError(`Camera unavailable (grant permission?): ${plainError(err)}`);
    }
  }, [showError]);

  const captureFrame = useCallback(
    async (video: HTMLVideoElement) => {
      if (video.videoWidth <= 0) return;
      const canvas = document.createElement('canvas');
      canvas.width = video.videoWidth;
      canvas.height = video.videoHeight;
      canvas.getContext('2d')?.drawImage(video, 0, 0);
      const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
      stopCamera();
      if (png !== null) await importIdImage(new File([png], 'capture.png', { type: 'image/png' }));
    },
    [stopCamera, importIdImage],
  );

  const resetWork = useCallback(() => {
    setEditingKey(null);
    setEditValue('');
    setNewKey('');
    setNewValue('');
    setImageKey('');
    setImportedFields([]);
    setImportedImage(null);
    setSaveImage(true);
  }, []);

  return useMemo(
    () => ({
      editingKey,
      editValue,
      newKey,
      newValue,
      imageKey,
      importedFields,
      importedImage,
      importNote,
      saveImage,
      progress,
      cameraOn: stream !== null,
      stream,
      set: {
        editValue: setEditValue,
        newKey: setNewKey,
        newValue: setNewValue,
        imageKey: setImageKey,
        saveImage: setSaveImage,
      },
      addDataPoint,
      addImageDataPoint,
      startEdit,
      endEdit,
      saveEdit,
      removeDataPoint,
      importIdImage,
      saveImportedFields,
      startCamera,
      stopCamera,
      captureFrame,
      resetWork,
    }),
    [
      editingKey,
      editValue,
      newKey,
      newValue,
      imageKey,
      importedFields,
      importedImage,
      importNote,
      saveImage,
      progress,
      stream,
      addDataPoint,
      addImageDataPoint,
      startEdit,
      endEdit,
      saveEdit,
      removeDataPoint,
      importIdImage,
      saveImportedFields,
      startCamera,
      stopCamera,
      captureFrame,
      resetWork,
    ],
  );
}
