// The sign pad over the whole window, on the current document, with the profile's pictures to place.
import type { DataPoint } from '../commands';
import { SignPad } from '../sign-pad/SignPad';
import type { FormsScreen } from './useForms';

export function FormsSignPad({ forms, dataPoints }: { forms: FormsScreen; dataPoints: DataPoint[] }) {
  const { state, set, flows } = forms;
  if (!state.signPadOpen || state.doc === null) return null;
  const stamps = dataPoints.filter((p) => /^data:image\//i.test(p.value)).map((p) => ({ key: p.key, src: p.value }));
  return (
    <SignPad
      pdfBytes={state.doc}
      stamps={stamps}
      onClose={() => set({ signPadOpen: false })}
      onExport={(bytes) => void flows.exportSigned(bytes)}
      start={state.padMode}
    />
  );
}
