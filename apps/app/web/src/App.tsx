// The one screen of the program: the lock screen, or the main view with its four tabs.
import { type ReactNode, useCallback, useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { BackupSection } from './ui/backup/BackupSection';
import { useBackup } from './ui/backup/useBackup';
import { call } from './ui/commands';
import { CompanionSection } from './ui/companion/CompanionSection';
import { useCompanion } from './ui/companion/useCompanion';
import { ErrorBoundary } from './ui/ErrorBoundary';
import { FormsSignPad } from './ui/forms/FormsSignPad';
import { FormsTab } from './ui/forms/FormsTab';
import { useForms } from './ui/forms/useForms';
import { languageName } from './engine/languages';
import { GuideSection } from './ui/guide/GuideSection';
import { useGuide } from './ui/guide/useGuide';
import { uiStringFor } from './ui/i18n';
import { identityEngine } from './ui/lazy-engine';
import { PastFormsSection } from './ui/past/PastFormsSection';
import { usePastForms } from './ui/past/usePastForms';
import { ProfilesSection } from './ui/profiles/ProfilesSection';
import { ErrorLine, LanguageRow, SavedFileBanner, StickyTop, TabBar, TitleRow } from './ui/shell/Frame';
import { LockScreen } from './ui/shell/LockScreen';
import { applyLanguage, startLanguage } from './ui/shell/start';
import { removalOpen, type Tab, tabEnabled } from './ui/shell/state';
import { useShell } from './ui/shell/useShell';
import { colors, sans, textBlocksCss } from './ui/style';
import { UpdateBanner } from './ui/update/UpdateBanner';
import { useUpdate } from './ui/update/useUpdate';
import type { IdentityReader } from './ui/vault/identity-reader';
import { useVault } from './ui/vault/useVault';
import { VaultSection } from './ui/vault/VaultSection';

// The reader and its recogniser load on first use, so the lock screen never waits for them.
const identityReader = async (): Promise<IdentityReader> => {
  const { readBarcode, ocrImage, classifyIdImage } = await identityEngine();
  return { readBarcode, ocrImage, classifyIdImage };
};

export function App() {
  return (
    <ErrorBoundary>
      <Screen />
    </ErrorBoundary>
  );
}

const START_LANGUAGE = startLanguage();

function TabPanel({ tab, current, children }: { tab: Tab; current: Tab; children: ReactNode }) {
  return tab === current ? (
    <div role="tabpanel" id={`panel-${tab}`}>
      {children}
    </div>
  ) : null;
}

// After a lock the forms tab can stay current with no profile chosen: it says what to do instead of staying blank.
function ChooseProfileFirst({ profileTab, onOpen }: { profileTab: string; onOpen: () => void }) {
  return (
    <p id="forms-no-profile" style={{ marginTop: 16, fontSize: 15 }}>
      Choose a profile first, on the{' '}
      <button type="button" onClick={onOpen} style={{ ...linkButton }}>
        {profileTab}
      </button>{' '}
      tab.
    </p>
  );
}

const linkButton = {
  font: 'inherit',
  border: 'none',
  background: 'none',
  padding: 0,
  color: colors.accentDark,
  textDecoration: 'underline',
  cursor: 'pointer',
} as const;

function Screen() {
  // Locking stops the camera; the vault holds the stream, the shell does the locking.
  const stopCamera = useRef<() => void>(() => {});
  const beforeLock = useCallback(() => stopCamera.current(), []);
  const shell = useShell(call, START_LANGUAGE, beforeLock);
  const { state, dispatch } = shell;
  const vault = useVault(call, shell, identityReader);
  stopCamera.current = vault.stopCamera;
  const backup = useBackup(call, shell);
  const companion = useCompanion(call, shell.showError);
  const past = usePastForms(call, shell);
  const guide = useGuide(call, state.tab, state.locked);
  const update = useUpdate(call, shell.showError);
  // Held here, above the lock screen and the tabs, so a form in progress outlives both.
  const forms = useForms(call, {
    profileId: state.chosen,
    workSerial: state.workSerial,
    dataPoints: state.dataPoints,
    fillLanguage: state.fillLang,
    fillLanguageName: languageName(state.fillLang),
    loadDataPoints: shell.loadDataPoints,
    refreshSavedForms: shell.refreshSavedForms,
    showError: shell.showError,
    setSavedPath: (path) => dispatch({ type: 'savedPath', path }),
    setPastStatus: (text) => dispatch({ type: 'pastStatus', text }),
  });

  // The work of one profile never reaches another: a form, imported fields and open edits go with it.
  const workSerial = useRef(state.workSerial);
  const { dispatch: formsDispatch } = forms;
  const { resetWork } = vault;
  useEffect(() => {
    if (workSerial.current === state.workSerial) return;
    workSerial.current = state.workSerial;
    formsDispatch({ type: 'profileChanged' });
    resetWork();
  }, [state.workSerial, formsDispatch, resetWork]);

  const t = useMemo(() => uiStringFor(state.uiLang), [state.uiLang]);
  // before the first paint, so the page never shows in the wrong direction
  useLayoutEffect(() => applyLanguage(state.uiLang), [state.uiLang]);
  useEffect(() => {
    document.body.style.margin = '0';
  }, []);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void shell.checkLockStatus();
  }, [shell]);

  const chooseUiLang = useCallback((code: string) => dispatch({ type: 'uiLang', code }), [dispatch]);

  const page = { fontFamily: sans, color: colors.text } as const;
  const textBlocks = <style>{textBlocksCss}</style>;

  if (state.locked) {
    return (
      <div style={page}>
        {textBlocks}
        <LockScreen
          t={t}
          uiLang={state.uiLang}
          onUiLang={chooseUiLang}
          hasPassphrase={state.hasPassphrase}
          lockInput={state.lockInput}
          onLockInput={(text) => dispatch({ type: 'lockInput', text })}
          lockError={state.lockError}
          onSubmit={() => void shell.submitPassphrase()}
        />
      </div>
    );
  }

  const chosen = state.profiles.find((profile) => profile.id === state.chosen);
  return (
    <div
      style={{
        ...page,
        maxWidth: 'min(1600px, 96vw)',
        margin: '0 auto',
        padding: '28px 20px 64px',
        boxSizing: 'border-box',
      }}
    >
      {textBlocks}
      {update.banner && update.offer !== null && (
        <UpdateBanner
          version={update.offer.version}
          installing={update.installing}
          onInstall={() => void update.installUpdate()}
          onLater={update.later}
        />
      )}
      <FormsSignPad forms={forms} dataPoints={state.dataPoints} />
      <TitleRow t={t} onLock={() => void shell.lockNow()} />
      <p style={{ color: colors.grey, margin: '8px 0 0', fontSize: 14, lineHeight: 1.5 }}>{t('privacy.body')}</p>
      <LanguageRow
        t={t}
        uiLang={state.uiLang}
        onUiLang={chooseUiLang}
        fillLang={state.fillLang}
        onFillLang={(code) => void shell.chooseFillLanguage(code)}
      />
      <SavedFileBanner path={state.savedPath} onDismiss={() => dispatch({ type: 'savedPath', path: '' })} />
      <StickyTop>
        <ErrorLine text={state.error} onDismiss={() => dispatch({ type: 'error', text: '' })} />
        <TabBar
          t={t}
          current={state.tab}
          enabled={(tab) => tabEnabled(state, tab)}
          onTab={(tab) => dispatch({ type: 'tab', tab })}
        />
      </StickyTop>

      <TabPanel tab="setup" current={state.tab}>
        <ProfilesSection
          t={t}
          profiles={state.profiles}
          chosen={state.chosen}
          onChoose={(id) => void shell.chooseProfile(id)}
          newName={state.newProfileName}
          onNewName={(text) => dispatch({ type: 'newProfileName', text })}
          onAdd={() => void shell.addProfile()}
          removalOpen={removalOpen(state)}
          onOpenRemoval={() => state.chosen !== null && dispatch({ type: 'openRemoval', id: state.chosen })}
          removalPassphrase={state.removalPassphrase}
          onRemovalPassphrase={(text) => dispatch({ type: 'removalPassphrase', text })}
          removalFailed={state.removalError !== null}
          onRemove={() => void shell.removeProfile()}
          onCancelRemove={shell.cancelRemoveProfile}
        />
        {state.chosen !== null && (
          <>
            <VaultSection t={t} profileName={chosen?.name ?? ''} dataPoints={state.dataPoints} vault={vault} />
            <BackupSection
              t={t}
              passphrase={backup.passphrase}
              onPassphrase={backup.setPassphrase}
              status={backup.status}
              busy={backup.busy}
              onExport={() => void backup.exportBackup()}
              onImport={(file) => void backup.importBackup(file)}
            />
          </>
        )}
      </TabPanel>
      <TabPanel tab="forms" current={state.tab}>
        {state.chosen === null && (
          <ChooseProfileFirst profileTab={t('tab.profile')} onOpen={() => dispatch({ type: 'tab', tab: 'setup' })} />
        )}
        {state.chosen !== null && (
          <>
            <FormsTab
              t={t}
              forms={forms}
              dataPoints={state.dataPoints}
              fillLanguage={state.fillLang}
              fillLanguageName={languageName(state.fillLang)}
              onError={shell.showError}
            />
            <CompanionSection
              t={t}
              extensionId={companion.extensionId}
              onExtensionId={companion.setExtensionId}
              status={companion.status}
              onRegister={() => void companion.registerCompanion()}
            />
          </>
        )}
      </TabPanel>
      <TabPanel tab="history" current={state.tab}>
        <PastFormsSection
          t={t}
          forms={state.savedForms}
          status={state.pastStatus}
          busy={past.busy}
          onRedownload={(form) => void past.redownloadPastForm(form)}
          onSign={(form) => void past.signPastForm(form)}
        />
      </TabPanel>
      <TabPanel tab="docs" current={state.tab}>
        <GuideSection videoUrl={guide.videoUrl} status={guide.status} onLoad={() => void guide.loadGuideVideo()} />
      </TabPanel>
    </div>
  );
}
