// Which datum each label of a Word or Excel form receives. The Office label patterns and the matcher read the
// same labels: the matcher, seeing all labels of the file at once, knows its concepts, composites and rules
// (other names, other parties, free-text questions, office-use boxes); the patterns only a handful of keys.
import { namesOtherParty } from '../field-sense';
import { fallbackAgrees, matchFieldDecisions, type ConceptKey, type FieldDecision } from '../matcher';
import { keyForLabel, labelSlug, type Profile } from './keys';

/** A label as the file shows it, with the heading of the part of the file it sits in ("" when none). */
export interface OfficeLabel {
  label: string;
  section: string;
}

export interface LabelValue {
  /** The data-point key the value stands for (the profile key that holds it, where one does). */
  key: string;
  value: string;
  /** What the label asks for (its concept, else the key): each is written once per file. */
  asks: string;
}

// The key a value found through a concept is recorded under when no profile key holds exactly that value
// (a composite address, an age, a first name cut from the full name).
const KEY_OF_CONCEPT: Partial<Record<ConceptKey, string>> = {
  given: 'first_name',
  middle: 'middle_name',
  family: 'last_name',
  full: 'full_name',
  givenmiddle: 'first_name',
  address: 'address',
  street1: 'address_1',
  street2: 'address_2',
  email: 'email_address',
  cellphone: 'cell_phone',
  homephone: 'home_phone',
  dob: 'date_of_birth',
  passport: 'passport_no',
  birthplace: 'place_of_birth',
  marital: 'marital_status',
};

function keyOfValue(value: string, decision: FieldDecision, profile: Profile, label: string): string {
  const concept = decision.concept;
  const conceptKey = concept === undefined ? undefined : (KEY_OF_CONCEPT[concept] ?? concept);
  // The concept's own key first, so a landline and a mobile that happen to be equal stay apart.
  if (conceptKey !== undefined && profile.get(conceptKey) === value) return conceptKey;
  for (const [key, held] of profile) if (held === value) return key;
  return conceptKey ?? labelSlug(label);
}

const found = (value: string, key: string, decision: FieldDecision): LabelValue => ({
  key,
  value,
  asks: decision.concept ?? key,
});

/**
 * Per label, in order: the datum it receives, or null. All labels go to the matcher in one call, so that a
 * form's "Address" beside its "City" takes only the street, and "Name" beside "First name" the full name.
 */
export function valuesForLabels(labels: readonly OfficeLabel[], profile: Profile): Array<LabelValue | null> {
  const decisions = matchFieldDecisions(profile, labels);
  return labels.map(({ label, section }, i) => {
    const decision = decisions[i]!;
    const key = keyForLabel(label, profile);
    const held = key !== null && profile.has(key);
    if (decision.rule !== undefined) {
      // A rule decided: the datum kept for exactly that, or nothing (never the pattern's guess).
      return decision.value === undefined
        ? null
        : found(decision.value, keyOfValue(decision.value, decision, profile, label), decision);
    }
    // The matcher's datum is the more precise one (a mobile where the pattern says "phone"), and it writes
    // dates in the layout the label shows.
    if (decision.value !== undefined)
      return found(decision.value, keyOfValue(decision.value, decision, profile, label), decision);
    // The patterns know nothing of other parties: a label or part of the file about someone else takes none.
    if (namesOtherParty(label) || namesOtherParty(section, false)) return null;
    if (held && fallbackAgrees(decision, key!, key === labelSlug(label)))
      return found(profile.get(key!)!, key!, decision);
    return null;
  });
}

type NameValue = { key: string; value: string | null } | null;

/**
 * Per field name (a content control's tag or alias, a defined name), in order: the datum it receives, the key
 * it stands for with no datum (null value) when the patterns know it but nothing may fill it, or null.
 */
export function valuesForNames(names: readonly string[], profile: Profile): NameValue[] {
  // A name given twice gets the same answer: the matcher reads what the names say together as a set. Unnamed
  // controls (check boxes, mostly) all come with the empty name.
  const distinct = [...new Set(names)];
  const chosen = valuesForLabels(
    distinct.map((label) => ({ label, section: '' })),
    profile,
  );
  const answers = new Map<string, NameValue>(
    distinct.map((name, i): [string, NameValue] => {
      const choice = chosen[i];
      if (choice) return [name, { key: choice.key, value: choice.value }];
      const key = keyForLabel(name, profile);
      return [name, key === null ? null : { key, value: null }];
    }),
  );
  return names.map((name) => answers.get(name) ?? null);
}
