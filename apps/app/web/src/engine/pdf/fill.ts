// Filling a form from a profile: known forms, the matcher over field labels and names, a guarded guess from
// the name, the choice pass, and for forms with opaque names the labels printed beside the boxes.
import { PDFCheckBox, PDFDropdown, PDFOptionList, PDFRadioGroup, PDFTextField } from 'pdf-lib';
import type { PDFDocument, PDFField } from 'pdf-lib';

import { appearanceWriter } from '../appearance';
import type { AppearanceWriter, UnencodableValue } from '../appearance';
import { optionWordsFromProfile, pickChoice } from '../choices';
import type { FontSupport } from '../font-support';
import { findKnownForm, projectForKnownForm } from '../labels';
import { detectLanguage } from '../languages';
import { fallbackAgrees, matchFieldDecisions, matchFieldValues } from '../matcher';
import type { FieldDecision, FieldTarget } from '../matcher';
import { assignByNearbyLabels, nearestLabel, sectionAbove } from '../nearby-labels';
import type { NearbyAssignment, NearbyField } from '../nearby-labels';
import type { PdfBytes } from '../pdf-bytes';
import { profileEntries, type ProfileValues } from '../profile-values';
import { alternateName, documentFields } from './fields';
import type { FormFieldInfo } from './fields';
import { appearanceFinisher } from './finish';
import { drawImageIntoWidget, isImageValue } from './images';
import type { Rect } from './images';
import { loadPdf } from './load';
import { FILL_REFUSALS, underLock } from './protection';
import type { PdfLock, Seal } from './protection';
import { pageTextItems } from './render';
import type { PageTextItem } from './render';
import { textOnlyCopy } from './text-only-copy';
import { widgetPlaces } from './widgets';

export interface FillResult {
  filled: number;
  total: number;
  data: Uint8Array;
  formLang: string;
  unencodable: UnencodableValue[];
}

export type NearbyFillResult = Omit<FillResult, 'formLang'>;

/** A fill with the filled form's fields; `fields` is absent when they cannot be read. */
export interface ListedFillResult extends FillResult {
  fields?: FormFieldInfo[];
}

// A result with the document it was saved from, so its fields can be read without parsing the saved bytes.
interface Filling<R> {
  result: R;
  doc: PDFDocument;
}

const SAVE_AS_DRAWN = { updateFieldAppearances: false } as const;

const FALLBACK_PATTERNS: ReadonlyArray<readonly [RegExp, string]> = [
  [/name/, 'full_name'],
  [/dob|birth/, 'date_of_birth'],
  [/nationalit/, 'nationality'],
  [/passport/, 'passport_no'],
  [/phone|mobile/, 'phone'],
  [/address/, 'address'],
];

function fallbackFor(name: string, profile: ReadonlyMap<string, string>): { key: string; exact: boolean } | undefined {
  const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, '_');
  if (profile.has(slug)) return { key: slug, exact: true };
  for (const [pattern, key] of FALLBACK_PATTERNS) {
    if (pattern.test(slug) && profile.has(key)) return { key, exact: false };
  }
  return undefined;
}

/** The profile key guessed from a field name: the name's slug itself, else a key for a word in it. */
export function fallbackKeyForName(name: string, profile: ProfileValues): string | undefined {
  return fallbackFor(name, new Map(profileEntries(profile)))?.key;
}

/**
 * Writes a text value; an image value is drawn into the field's first widget and the text left empty.
 * Throws when the field refuses the value.
 */
async function writeText(doc: PDFDocument, field: PDFTextField, value: string, writer: AppearanceWriter) {
  if (isImageValue(value)) {
    await drawImageIntoWidget(doc, field, value);
    return;
  }
  field.setText(value);
  writer.note(field, value);
}

function isOpaqueForm(fields: readonly PDFField[], names: readonly string[]): boolean {
  if (fields.some((f) => f instanceof PDFTextField && alternateName(f) !== undefined)) return false;
  return names.filter((n) => n.includes('[')).length > names.length / 2;
}

/**
 * A document's page text, read with pdf.js at most once per fill: all pages, or only those asked for. It is read
 * from a copy whose large pages hold only what their text depends on (`doc` is the document as loaded from `bytes`).
 */
class PageText {
  private all: Promise<PageTextItem[]> | undefined;

  constructor(
    private readonly bytes: PdfBytes,
    private readonly doc: PDFDocument,
  ) {}

  every(): Promise<PageTextItem[]> {
    this.all ??= this.read();
    return this.all;
  }

  async of(pages: ReadonlySet<number>): Promise<PageTextItem[]> {
    return this.all !== undefined ? this.all : this.read(pages);
  }

  private async read(pages?: ReadonlySet<number>): Promise<PageTextItem[]> {
    const original = this.bytes instanceof Uint8Array ? this.bytes : new Uint8Array(this.bytes);
    let copy: Uint8Array;
    try {
      copy = textOnlyCopy(original, this.doc, pages);
    } catch {
      copy = original;
    }
    if (copy === original) return pageTextItems(original, pages);
    try {
      return await pageTextItems(copy, pages);
    } catch {
      return pageTextItems(original, pages);
    }
  }
}

async function textLanguage(text: PageText): Promise<string> {
  let joined = '';
  try {
    joined = (await text.every()).map((i) => i.s).join(' ');
  } catch {
    joined = '';
  }
  return detectLanguage(joined).lang;
}

/** Fills the form; a protected document needs `lock`, and its filled copy keeps the original's protection. */
export async function fillPdfForm(
  bytes: PdfBytes,
  profileValues: ProfileValues,
  lock?: PdfLock,
  fonts?: FontSupport,
): Promise<FillResult> {
  return underLock(bytes, lock, FILL_REFUSALS, async (document, seal) =>
    sealed((await filling(document, profileValues, fonts)).result, seal),
  );
}

/** fillPdfForm, and the filled form's fields as listFormFields reads them from the saved bytes. */
export async function fillAndListForm(
  bytes: PdfBytes,
  profileValues: ProfileValues,
  lock?: PdfLock,
  fonts?: FontSupport,
): Promise<ListedFillResult> {
  return underLock(bytes, lock, FILL_REFUSALS, async (document, seal) => {
    const { result, doc } = await filling(document, profileValues, fonts);
    const out = await sealed(result, seal);
    try {
      return { ...out, fields: documentFields(doc) };
    } catch {
      return out;
    }
  });
}

async function sealed<R extends { data: Uint8Array }>(result: R, seal: Seal): Promise<R> {
  return { ...result, data: await seal(result.data) };
}

async function filling(
  bytes: PdfBytes,
  profileValues: ProfileValues,
  fonts: FontSupport | undefined,
): Promise<Filling<FillResult>> {
  const profile = new Map(profileEntries(profileValues));
  let doc = await loadPdf(bytes);
  let finishForm = appearanceFinisher(doc);
  const text = new PageText(bytes, doc);
  const opened = doc.getForm().getFields();
  const openedNames = opened.map((f) => f.getName());

  if (isOpaqueForm(opened, openedNames)) {
    let touched = false;
    try {
      const baseline = openedNames.filter((n) => (matchFieldValues(profile, [{ label: n }])[0] ?? '') !== '').length;
      const plan = nearbyPlan(doc, await text.every(), profile);
      // Each assignment a field can take fills one field at most: when there are no more of them than the names
      // alone fill, the printed labels cannot win, and the document is left untouched for the ordinary strategies.
      if (plan.assignments.filter((a) => takes(plan.byId.get(a.id), a)).length > baseline) {
        touched = true;
        const nearby = await nearbyWrite(doc, plan, finishForm, fonts);
        if (nearby.filled > baseline) return { result: { ...nearby, formLang: await textLanguage(text) }, doc };
      }
    } catch {
      // the ordinary strategies below
    }
    if (touched) {
      doc = await loadPdf(bytes);
      finishForm = appearanceFinisher(doc);
    }
  }

  const form = doc.getForm();
  const fields = form.getFields();
  const names = fields.map((f) => f.getName());
  const writer = appearanceWriter(doc, fonts);
  let count = 0;
  const textFields = fields.filter((f): f is PDFTextField => f instanceof PDFTextField);
  const known = findKnownForm(names);
  const words = optionWordsFromProfile(profile, matchFieldValues);
  // The page text says whose datum a field asks for and how a date is laid out there; it is read only when some
  // field would take a value, and only for those fields' pages.
  const targets = (around: ReadonlyMap<PDFField, Surroundings>) =>
    textFields.map((f) => {
      const name = f.getName();
      const max = f.getMaxLength();
      return {
        label: tooltip(f) ?? name,
        name,
        maxLength: max !== undefined && max !== 0 ? max : -1,
        ...around.get(f),
      };
    });
  const valuesFor = (decisions: readonly FieldDecision[]) =>
    textFields.map((field, i) => {
      const decision = decisions[i];
      if (field.isReadOnly() || decision === undefined) return '';
      if (decision.value !== undefined) return decision.value;
      // The guess from the name never overrides what the matcher decided or recognised otherwise.
      const guess = fallbackFor(field.getName(), profile);
      return guess !== undefined && fallbackAgrees(decision, guess.key, guess.exact)
        ? (profile.get(guess.key) ?? '')
        : '';
    });
  // Every field of the form, for what they say about each other (a block to fill only if different).
  const formFields = fields.map((f) => ({ label: tooltip(f) ?? f.getName(), name: f.getName() }));
  const none = new Map<PDFField, Surroundings>();
  let values = known === undefined ? valuesFor(matchFieldDecisions(profile, targets(none), formFields)) : [];
  const unread = choiceDecisions(fields, profile, words, none, formFields);
  const asked = [...textFields.filter((_, i) => (values[i] ?? '') !== ''), ...unread.map((d) => d.field)];
  const sections = asked.length === 0 ? none : await sectionsOf(doc, text, fields, asked);
  if (known === undefined && sections.size > 0)
    values = valuesFor(matchFieldDecisions(profile, targets(sections), formFields));
  if (known !== undefined) {
    const projection = projectForKnownForm(profile);
    for (const field of textFields) {
      if (field.isReadOnly()) continue;
      const entry = known.fields.find((f) => f.pattern.test(field.getName()));
      const value = entry === undefined ? '' : projection[entry.key];
      if (value === '') continue;
      try {
        await writeText(doc, field, value, writer);
        count++;
      } catch {
        // refused: left as it was
      }
    }
  } else {
    for (const [i, field] of textFields.entries()) {
      const value = values[i] ?? '';
      if (value === '') continue;
      try {
        await writeText(doc, field, value, writer);
        count++;
      } catch {
        // refused: left as it was
      }
    }
  }

  count += choicePass(withSurroundings(unread, fields, profile, words, sections, formFields), writer);
  const formLang = detectLanguage(names.join(' ')).lang;
  const unencodable = await writer.finish();
  await finishForm();
  return {
    result: {
      filled: count - unencodable.length,
      total: fields.length,
      data: await doc.save(SAVE_AS_DRAWN),
      formLang,
      unencodable,
    },
    doc,
  };
}

// Some writers store the text "undefined" as a field's tooltip: it says nothing about the field.
function tooltip(field: PDFField): string | undefined {
  const tu = alternateName(field);
  return tu === undefined || tu.trim() === 'undefined' ? undefined : tu;
}

interface Surroundings {
  /** The text printed beside the field's first box. */
  caption: string;
  /** The headings it sits under. */
  section: string;
}

/** What each of the `asked` fields' page prints around it; nothing when the page text cannot be read. */
async function sectionsOf(
  doc: PDFDocument,
  text: PageText,
  fields: readonly PDFField[],
  asked: readonly PDFField[],
): Promise<Map<PDFField, Surroundings>> {
  const sections = new Map<PDFField, Surroundings>();
  const places = new Map(fields.map((field) => [field, widgetPlaces(doc, field)] as const));
  const pages = new Set(asked.map((f) => places.get(f)?.[0]?.page ?? -1));
  let items: PageTextItem[];
  try {
    items = await text.of(pages);
  } catch {
    return sections;
  }
  const byPage = new Map<number, PageTextItem[]>();
  for (const item of items) {
    const list = byPage.get(item.page);
    if (list === undefined) byPage.set(item.page, [item]);
    else list.push(item);
  }
  const boxesByPage = new Map<number, Rect[]>();
  for (const widgets of places.values()) {
    for (const w of widgets) {
      const list = boxesByPage.get(w.page);
      if (list === undefined) boxesByPage.set(w.page, [w.rect]);
      else list.push(w.rect);
    }
  }
  for (const field of asked) {
    const first = places.get(field)?.[0];
    if (first === undefined) continue;
    const onPage = byPage.get(first.page) ?? [];
    sections.set(field, {
      caption: nearestLabel(first.rect, onPage),
      section: sectionAbove(first.rect, onPage, boxesByPage.get(first.page) ?? []),
    });
  }
  return sections;
}

type ChoiceKind = 'choice' | 'check';

interface ChoiceDecision {
  field: PDFField;
  decision: { select: string } | { check: true };
}

// Choices and check boxes are matched by their names; their tooltip and surroundings say whose datum they ask for.
function choiceDecisions(
  fields: readonly PDFField[],
  profile: ReadonlyMap<string, string>,
  words: string[],
  sections: ReadonlyMap<PDFField, Surroundings>,
  form: readonly FieldTarget[],
): ChoiceDecision[] {
  const out: ChoiceDecision[] = [];
  for (const field of fields) {
    const kind: ChoiceKind | undefined =
      field instanceof PDFDropdown || field instanceof PDFRadioGroup
        ? 'choice'
        : field instanceof PDFCheckBox
          ? 'check'
          : undefined;
    if (kind === undefined || field.isReadOnly()) continue;
    const label = field.getName();
    let options: string[] | undefined;
    try {
      options = field instanceof PDFDropdown || field instanceof PDFRadioGroup ? field.getOptions() : undefined;
    } catch {
      options = undefined;
    }
    const around = sections.get(field);
    const section = [tooltip(field) ?? '', around?.section ?? ''].join(' — ');
    const matched = matchFieldDecisions(profile, [{ label, name: label, caption: around?.caption, section }], form)[0];
    // Nor do the profile's words pick an option where the datum is someone else's or another address's.
    if (matched?.rule === 'other-party' || matched?.rule === 'other-address') continue;
    const decision = pickChoice({ kind, label, value: matched?.value ?? '', options, optionValues: words });
    if (decision !== undefined) out.push({ field, decision });
  }
  return out;
}

/**
 * The choice decisions once the surroundings are read: only a field whose surroundings were read can decide
 * otherwise, so only those are decided again; `unread` are the decisions made without any.
 */
function withSurroundings(
  unread: readonly ChoiceDecision[],
  fields: readonly PDFField[],
  profile: ReadonlyMap<string, string>,
  words: string[],
  sections: ReadonlyMap<PDFField, Surroundings>,
  form: readonly FieldTarget[],
): ChoiceDecision[] {
  if (sections.size === 0) return [...unread];
  const before = new Map(unread.map((d) => [d.field, d] as const));
  const read = fields.filter((f) => sections.has(f));
  const again = new Map(choiceDecisions(read, profile, words, sections, form).map((d) => [d.field, d] as const));
  return fields.flatMap((f) => {
    const decision = sections.has(f) ? again.get(f) : before.get(f);
    return decision === undefined ? [] : [decision];
  });
}

function choicePass(decisions: readonly ChoiceDecision[], writer: AppearanceWriter): number {
  let count = 0;
  for (const { field, decision } of decisions) {
    try {
      if ('select' in decision && (field instanceof PDFDropdown || field instanceof PDFRadioGroup)) {
        field.select(decision.select);
        writer.note(field, decision.select);
        count++;
      } else if ('check' in decision && field instanceof PDFCheckBox) {
        field.check();
        writer.note(field, '');
        count++;
      }
    } catch {
      // refused: left as it was
    }
  }
  return count;
}

/** Opaque-named forms: each field's label is the text printed beside its first widget. */
export async function fillByNearbyLabels(
  bytes: PdfBytes,
  profileValues: ProfileValues,
  lock?: PdfLock,
  fonts?: FontSupport,
): Promise<NearbyFillResult> {
  return underLock(bytes, lock, FILL_REFUSALS, async (document, seal) =>
    sealed((await nearbyFilling(document, profileValues, fonts)).result, seal),
  );
}

async function nearbyFilling(
  bytes: PdfBytes,
  profileValues: ProfileValues,
  fonts: FontSupport | undefined,
): Promise<Filling<NearbyFillResult>> {
  const profile = new Map(profileEntries(profileValues));
  const doc = await loadPdf(bytes);
  const finishForm = appearanceFinisher(doc);
  const plan = nearbyPlan(doc, await new PageText(bytes, doc).every(), profile);
  return { result: await nearbyWrite(doc, plan, finishForm, fonts), doc };
}

interface NearbyPlan {
  byId: Map<string, PDFField>;
  opaque: NearbyField[];
  assignments: NearbyAssignment[];
}

/** Which value or option each field with a widget takes from the label printed beside it; reads only. */
function nearbyPlan(
  doc: PDFDocument,
  items: readonly PageTextItem[],
  profile: ReadonlyMap<string, string>,
): NearbyPlan {
  const byId = new Map<string, PDFField>();
  const opaque: NearbyField[] = [];
  for (const field of doc.getForm().getFields()) {
    const widgets = widgetPlaces(doc, field);
    const first = widgets[0];
    if (first === undefined) continue;
    const id = field.getName();
    byId.set(id, field);
    const choice = field instanceof PDFDropdown || field instanceof PDFOptionList || field instanceof PDFRadioGroup;
    let options: string[] | undefined;
    if (choice) {
      try {
        options = field.getOptions();
      } catch {
        options = [];
      }
    }
    opaque.push({ id, kind: choice ? 'choice' : 'text', page: first.page, rect: first.rect, options, widgets });
  }
  const { assignments } = assignByNearbyLabels(opaque, items, profile, matchFieldValues);
  return { byId, opaque, assignments };
}

/**
 * Whether the assignment can be written into the field: an option into a choice, text into a text field that
 * holds that many characters (a longer text is refused), a picture into any text field.
 */
function takes(field: PDFField | undefined, a: NearbyAssignment): field is PDFTextField | PDFChoice {
  if (field === undefined || field.isReadOnly()) return false;
  if (a.option !== undefined && a.option !== null) {
    return field instanceof PDFDropdown || field instanceof PDFOptionList || field instanceof PDFRadioGroup;
  }
  if (!(field instanceof PDFTextField)) return false;
  if (isImageValue(a.value) || a.value === '') return true;
  try {
    const max = field.getMaxLength();
    return max === undefined || a.value.length <= max;
  } catch {
    return false;
  }
}

type PDFChoice = PDFDropdown | PDFOptionList | PDFRadioGroup;

async function nearbyWrite(
  doc: PDFDocument,
  plan: NearbyPlan,
  finishForm: () => Promise<void>,
  fonts: FontSupport | undefined,
): Promise<NearbyFillResult> {
  const { byId, opaque, assignments } = plan;
  const writer = appearanceWriter(doc, fonts);
  let count = 0;
  for (const a of assignments) {
    const field = byId.get(a.id);
    if (!takes(field, a)) continue;
    try {
      if (field instanceof PDFTextField) {
        await writeText(doc, field, a.value, writer);
      } else {
        field.select(a.option ?? '');
        writer.note(field, a.option ?? '');
      }
      count++;
    } catch {
      // refused: left as it was
    }
  }
  const unencodable = await writer.finish();
  await finishForm();
  return { filled: count - unencodable.length, total: opaque.length, data: await doc.save(SAVE_AS_DRAWN), unencodable };
}
