import { Section } from '../parts';
import { button, colors, mono, note, sectionHeading } from '../style';

export const GUIDE_LOADING = 'Loading the guide video (downloaded once, then cached on your device)…';
export const GUIDE_OFFLINE =
  'The guide video isn’t on this device yet. Connect to the internet and reopen this tab — it downloads once (verified), then plays offline. The written guide below always works.';

const item = { marginBottom: 10, lineHeight: 1.55 } as const;

export function GuideSection(p: { videoUrl: string | null; status: string; onLoad: () => void }) {
  return (
    <Section heading="5 · Docs & Video" id="guide">
      <p style={{ ...note, margin: '0 0 12px' }}>
        A narrated walkthrough of every feature, plus written documentation. The video isn’t packaged in the app — it’s
        fetched <strong>once</strong> from our asset host, integrity-checked, and<strong> cached on your device</strong>{' '}
        so it then plays offline. Only genuine app builds can fetch it, and no identifier about you is ever sent.
      </p>
      {p.videoUrl !== null ? (
        <video
          id="guide-video"
          src={p.videoUrl}
          controls
          preload="metadata"
          style={{ width: '100%', borderRadius: 10, background: '#000' }}
        >
          Your device can’t play this video.
        </video>
      ) : (
        <div
          id="guide-placeholder"
          style={{
            border: `2px dashed ${colors.border}`,
            borderRadius: 10,
            padding: 20,
            textAlign: 'center',
            color: colors.grey,
          }}
        >
          <p id="guide-status" style={{ margin: '0 0 12px' }}>
            {p.status === '' ? 'Preparing the guide video…' : p.status}
          </p>
          <button id="guide-load" type="button" style={button} onClick={p.onLoad}>
            Download &amp; play the guide
          </button>
        </div>
      )}

      <h3 style={{ ...sectionHeading, marginTop: 22 }}>How it works, tab by tab</h3>
      <ul style={{ paddingInlineStart: 20, margin: 0, fontSize: 14 }}>
        <li style={item}>
          <strong>1 · Profile &amp; Vault</strong> — create/choose a profile at the top; below it, that profile’s{' '}
          <strong>encrypted vault</strong> of key/value details (name, DOB, email, photo, signature, licence…).
          Everything is sealed at rest on-device. Import a passport/licence/business-card and on-device OCR fills the
          vault for you. Back up or transfer the vault as a passphrase-encrypted file — there is no plaintext export.
        </li>
        <li style={item}>
          <strong>2 · Forms to fill</strong> — bring <strong>any</strong> form: from this device, a network location (
          <code style={{ fontFamily: mono }}>\\server\share</code>), a web link, or by searching the web. It’s read and
          filled <strong>right here</strong> — if it already has form fields they’re filled from your vault; if not,
          on-device OCR detects the fields, creates them, and fills them, then exports a ready{' '}
          <code style={{ fontFamily: mono }}>filled.pdf</code>. Word/Excel forms are filled from named fields or labels.
        </li>
        <li style={item}>
          <strong>3 · Past forms</strong> — every form you fill is kept as an <strong>encrypted, versioned copy</strong>{' '}
          on this device. Re-download any past version, or <strong>sign</strong> it with this device’s Ed25519 key (a
          non-delegable provenance signature). Nothing was uploaded to save it.
        </li>
      </ul>

      <h3 style={{ ...sectionHeading, marginTop: 18 }}>The privacy promise</h3>
      <p style={{ fontSize: 14, lineHeight: 1.55, margin: 0 }}>
        Every operation that touches your content — OCR, translation, field-naming, filling, signing — runs{' '}
        <strong>on this device</strong>. We never see, store, or receive your forms or data. The finished form goes only
        where <strong>you</strong> choose to send it (e.g. submitting it to its recipient). The one clearly-labelled
        exception is an optional web search to <em>locate</em> a blank form, where only your typed search terms go to
        DuckDuckGo directly.
      </p>
    </Section>
  );
}
