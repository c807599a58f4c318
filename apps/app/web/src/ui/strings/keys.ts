// The catalogue's keys in their fixed order; every language table maps each of them.
export const UI_KEYS = [
  'app.name', 'app.tagline', 'lang.choose', 'lang.ui', 'lang.hint', 'action.continue', 'action.save', 'action.cancel',
  'action.close', 'action.back', 'unlock.title', 'unlock.placeholder', 'unlock.button', 'unlock.note', 'lock.button',
  'fill.page', 'fill.done', 'fill.nothing', 'autofill.onLoad', 'scan.id', 'sign.pdf', 'view.inMyLanguage',
  'view.showOriginal', 'learn.button', 'learn.title', 'learn.note', 'learn.saveTicked', 'learn.notNow', 'learn.saved',
  'learn.nothingNew', 'vault.title', 'vault.subtitle', 'vault.addField', 'vault.addValue', 'vault.add', 'vault.empty',
  'tab.profile', 'tab.forms', 'tab.past', 'tab.docs', 'privacy.headline', 'privacy.body', 'site.download',
  'site.install', 'site.forWindows', 'site.forChrome', 'site.getStarted', 'site.privacyPolicy', 'site.langNote',
  'error.locked', 'error.generic', 'error.offlineFont', 'vault.imageHint', 'translate.title', 'translate.hint',
  'privacy.legalNote', 'unlock.passkey', 'vault.reset', 'sig.draw', 'sig.save', 'sig.clear', 'backup.title',
  'banner.sharedVault', 'lang.fill', 'privacy.noCollect', 'privacy.onDevice', 'privacy.egress', 'privacy.assets',
  'sig.ink', 'sig.thickness', 'backup.transfer', 'backup.import', 'companion.fill', 'action.copy', 'action.export',
  'action.import', 'action.translate', 'backup.exportEncrypted', 'profile.add', 'profile.remove', 'profile.removeYes',
  'profile.removeConfirm', 'profile.removePassWrong', 'forms.fillExisting', 'companion.register', 'sign.text',
  'action.edit', 'action.remove', 'forms.redownload', 'translate.input', 'backup.passphrase', 'vault.imageField',
  'lang.fillHint',
] as const;

export type UiKey = (typeof UI_KEYS)[number];

/** One language's texts: every key, none extra. */
export type UiTable = Readonly<Record<UiKey, string>>;
