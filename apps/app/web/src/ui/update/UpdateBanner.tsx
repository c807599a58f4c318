import { button, colors, primaryButton } from '../style';

export function UpdateBanner(p: { version: string; installing: boolean; onInstall: () => void; onLater: () => void }) {
  return (
    <div
      id="update-banner"
      style={{
        display: 'flex',
        flexWrap: 'wrap',
        alignItems: 'center',
        gap: 10,
        background: colors.accentLight,
        border: '1px solid #b7ddd8',
        borderRadius: 10,
        padding: '10px 14px',
        marginBottom: 16,
        fontSize: 14,
      }}
    >
      <span>
        Update available — v<strong style={{ color: colors.accentDark }}>{p.version}</strong>
      </span>
      <span style={{ color: colors.grey, flex: '1 1 240px' }}>
        {p.installing
          ? 'Downloading & installing… the app will restart.'
          : 'A newer version is ready. It installs in a few seconds and restarts.'}
      </span>
      <button
        id="update-now"
        type="button"
        disabled={p.installing}
        onClick={p.onInstall}
        style={{ ...primaryButton, opacity: p.installing ? 0.6 : 1 }}
      >
        {p.installing ? 'Installing…' : 'Update now'}
      </button>
      {!p.installing && (
        <button
          id="update-later"
          type="button"
          onClick={p.onLater}
          style={{ ...button, background: 'none', border: 'none', color: colors.grey }}
        >
          Later
        </button>
      )}
    </div>
  );
}
