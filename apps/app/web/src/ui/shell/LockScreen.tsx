import { useEffect } from 'react';
import type { UiStringFn } from '../i18n';
import { UiLanguageSelect } from '../parts';
import { colors, input, primaryButton, row } from '../style';

export interface LockScreenProps {
  t: UiStringFn;
  uiLang: string;
  onUiLang: (code: string) => void;
  hasPassphrase: boolean;
  lockInput: string;
  onLockInput: (text: string) => void;
  lockError: string;
  onSubmit: () => void;
}

export function LockScreen({
  t,
  uiLang,
  onUiLang,
  hasPassphrase,
  lockInput,
  onLockInput,
  lockError,
  onSubmit,
}: LockScreenProps) {
  // After the first paint with the input focused: when a person can start typing (the start-up benchmark reads it).
  useEffect(() => {
    performance.mark('vtn-lock-ready');
  }, []);
  return (
    <main id="lock-screen" style={{ maxWidth: 420, margin: '80px auto 0', padding: '0 24px', textAlign: 'center' }}>
      <div style={{ ...row, justifyContent: 'center', fontSize: 14, color: colors.grey }}>
        <label htmlFor="uilang-lock">{t('lang.choose')}</label>
        <UiLanguageSelect id="uilang-lock" value={uiLang} onChange={onUiLang} />
      </div>
      <h1 style={{ fontSize: 30, margin: '36px 0 8px', color: colors.text }}>🔒 {t('app.name')}</h1>
      <p id="lock-title" style={{ color: colors.grey, margin: '0 0 20px' }}>
        {hasPassphrase ? t('unlock.title') : 'Set a passphrase to protect your vault.'}
      </p>
      <input
        id="lock-input"
        type="password"
        autoFocus
        value={lockInput}
        placeholder={hasPassphrase ? t('unlock.placeholder') : 'Create a passphrase (min 6 chars)'}
        onChange={(e) => onLockInput(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') onSubmit();
        }}
        style={{ ...input, width: '100%', boxSizing: 'border-box', padding: '10px 12px', fontSize: 16 }}
      />
      <button
        id="lock-submit"
        type="button"
        onClick={onSubmit}
        style={{ ...primaryButton, width: '100%', marginTop: 12, padding: '10px 14px', fontSize: 15 }}
      >
        {hasPassphrase ? t('unlock.button') : 'Set passphrase & continue'}
      </button>
      {lockError !== '' && (
        <p id="lock-error" role="alert" style={{ color: colors.red, fontSize: 13, margin: '10px 0 0' }}>
          {lockError}
        </p>
      )}
      <p style={{ color: colors.faint, fontSize: 12, marginTop: 22 }}>{t('unlock.note')}</p>
    </main>
  );
}
