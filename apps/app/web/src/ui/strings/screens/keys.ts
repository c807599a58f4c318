// The keys of the texts the screens show beyond the shared catalogue, in their fixed order; every language table
// maps each of them.
export const SCREEN_KEYS = [
  'lock.setTitle', 'lock.createPlaceholder', 'lock.setButton', 'frame.clickToDismiss', 'frame.dismissTip',
  'frame.savedDesktop', 'frame.savedAt', 'frame.chooseProfileFirst', 'profiles.heading', 'profiles.none',
  'profiles.newPlaceholder', 'vault.heading', 'vault.none', 'vault.keyPlaceholder', 'vault.valuePlaceholder',
  'vault.imageLabel', 'vault.imageKeyPlaceholder', 'vault.importNote', 'vault.scanCamera', 'vault.capture',
  'vault.reading', 'vault.alsoSaveImage', 'vault.saveImported', 'backup.heading', 'backup.note',
  'backup.passphrasePlaceholder', 'backup.importFile', 'forms.yourForm', 'forms.chooseForm', 'forms.hideChooser',
  'forms.otherForm', 'forms.signOpen', 'forms.signHint', 'forms.exportPdf', 'forms.exportNote', 'forms.toolsShow',
  'forms.toolsHide', 'forms.demo', 'forms.detect', 'forms.signTool', 'forms.submitNote', 'forms.submitPlaceholder',
  'forms.submit', 'chooser.intro', 'chooser.file', 'chooser.url', 'chooser.fetch', 'chooser.search',
  'chooser.searchPlaceholder', 'chooser.searchButton', 'chooser.searching', 'chooser.searchNotice',
  'chooser.results', 'chooser.fillThis', 'chooser.anyForm', 'review.title', 'review.pen', 'review.penTip',
  'review.textTip', 'review.signature', 'review.signatureTip', 'review.image', 'review.imageTip',
  'review.sameLanguage', 'review.showIn', 'review.original', 'review.learnTitle', 'review.learnNote',
  'review.replaces', 'review.learnSave', 'review.notNow', 'review.listToggle', 'review.noChoice', 'review.apply',
  'review.pending', 'canvas.rendering', 'canvas.fields', 'canvas.translated', 'canvas.zoomOut', 'canvas.zoomIn',
  'canvas.zoomReset', 'canvas.reset', 'pager.prev', 'pager.page', 'pager.next', 'pad.title', 'pad.pen', 'pad.text',
  'pad.colour', 'pad.size', 'pad.stamp', 'pad.undo', 'pad.clearPage', 'pad.deleteImage', 'pad.done', 'pad.placeHint',
  'pad.noImage', 'pad.textLabel', 'pad.textPlaceholder', 'past.heading', 'past.note', 'past.none', 'past.signed',
  'past.summary', 'past.sign', 'companion.heading', 'companion.note', 'companion.idPlaceholder', 'guide.heading',
  'guide.intro', 'guide.cantPlay', 'guide.preparing', 'guide.load', 'guide.howHeading', 'guide.profileItem',
  'guide.formsItem', 'guide.pastItem', 'guide.privacyHeading', 'guide.privacy', 'update.available',
  'update.installingNote', 'update.readyNote', 'update.installing', 'update.now', 'update.later', 'files.choose',
  'image.licenceBarcode', 'image.passport', 'image.licenceFront', 'image.licenceBack', 'image.document',
  'failure.title', 'failure.unchanged', 'failure.retry',
] as const;

export type ScreenKey = (typeof SCREEN_KEYS)[number];

/** One language's screen texts: every key, none extra. */
export type ScreenTable = Readonly<Record<ScreenKey, string>>;
