import type { Profile } from '../commands';
import type { UiStringFn } from '../i18n';
import { Section } from '../parts';
import { button, colors, input, row, rule } from '../style';

export interface ProfilesProps {
  t: UiStringFn;
  profiles: Profile[];
  chosen: string | null;
  onChoose: (id: string) => void;
  newName: string;
  onNewName: (text: string) => void;
  onAdd: () => void;
  removalOpen: boolean;
  onOpenRemoval: () => void;
  removalPassphrase: string;
  onRemovalPassphrase: (text: string) => void;
  removalFailed: boolean;
  onRemove: () => void;
  onCancelRemove: () => void;
}

export function ProfilesSection(p: ProfilesProps) {
  const { t } = p;
  const chosen = p.profiles.find((profile) => profile.id === p.chosen);
  const chosenName = chosen?.name ?? '';
  const blank = p.removalPassphrase.trim() === '';
  return (
    <Section heading="1 · Profiles — add, choose, edit or remove" id="profiles">
      <div style={row} id="profile-pills">
        {p.profiles.length === 0 && <span style={{ opacity: 0.6 }}>No profiles yet.</span>}
        {p.profiles.map((profile) => {
          const isChosen = profile.id === p.chosen;
          return (
            <button
              key={profile.id}
              type="button"
              className="profile-pill"
              aria-pressed={isChosen}
              onClick={() => p.onChoose(profile.id)}
              style={{
                ...button,
                borderRadius: 999,
                padding: '6px 16px',
                border: isChosen ? `2px solid ${colors.accent}` : `1px solid ${colors.border}`,
                background: isChosen ? colors.accentLight : '#fff',
                fontWeight: isChosen ? 600 : 400,
              }}
            >
              {profile.name}
            </button>
          );
        })}
      </div>
      <div style={{ ...row, marginTop: 12 }}>
        <input
          id="new-profile"
          value={p.newName}
          placeholder="New profile name (e.g. Priya)"
          dir="auto"
          onChange={(e) => p.onNewName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') p.onAdd();
          }}
          style={{ ...input, flex: '0 1 260px' }}
        />
        <button id="add-profile" type="button" onClick={p.onAdd} style={button}>
          {t('profile.add')}
        </button>
      </div>
      {p.chosen !== null && (
        <>
          <hr style={rule} />
          {!p.removalOpen ? (
            <button
              id="remove-profile"
              type="button"
              onClick={p.onOpenRemoval}
              style={{ ...button, color: colors.red, borderColor: colors.paleRedBorder }}
            >
              {t('profile.remove')} — {chosenName}
            </button>
          ) : (
            <div
              id="remove-confirm"
              style={{
                background: colors.paleRed,
                border: `1px solid ${colors.paleRedBorder}`,
                borderRadius: 10,
                padding: 14,
              }}
            >
              <p style={{ color: '#6d1f1f', margin: '0 0 10px' }}>{t('profile.removeConfirm', { name: chosenName })}</p>
              <input
                id="remove-passphrase"
                type="password"
                autoFocus
                value={p.removalPassphrase}
                placeholder={t('unlock.placeholder')}
                onChange={(e) => p.onRemovalPassphrase(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') p.onRemove();
                  if (e.key === 'Escape') p.onCancelRemove();
                }}
                style={{
                  ...input,
                  width: 280,
                  maxWidth: '100%',
                  borderColor: p.removalFailed ? colors.red : colors.border,
                }}
              />
              {p.removalFailed && (
                <p id="remove-error" role="alert" style={{ color: colors.red, fontSize: 13, margin: '6px 0 0' }}>
                  {t('profile.removePassWrong')}
                </p>
              )}
              <div style={{ ...row, marginTop: 10 }}>
                <button
                  id="remove-yes"
                  type="button"
                  disabled={blank}
                  onClick={p.onRemove}
                  style={{
                    ...button,
                    color: '#fff',
                    border: 'none',
                    background: blank ? '#d9a3a3' : colors.red,
                    cursor: blank ? 'not-allowed' : 'pointer',
                  }}
                >
                  {t('profile.removeYes')}
                </button>
                <button id="remove-cancel" type="button" onClick={p.onCancelRemove} style={button}>
                  {t('action.cancel')}
                </button>
              </div>
            </div>
          )}
        </>
      )}
    </Section>
  );
}
