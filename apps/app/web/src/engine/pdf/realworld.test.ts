// The engine over real forms nobody here made (../shared/corpus/realworld, with one person's profile): what the
// person's profile must not fill stays as it was, and the person's own fields are filled.
import { describe, expect, test, vi } from 'vitest';

import { realworldForm, realworldProfile } from '../testing/corpus';
import { differingPixels, pdftoppm, pypdfBoxes, pypdfFields } from '../testing/fixtures';
import { fillPdfForm } from './fill';

vi.setConfig({ testTimeout: 120_000 });

const profile = realworldProfile();

interface Case {
  /** Fields about someone else, counts, codes: left as they were. */
  untouched: RegExp;
  /** Some of the person's own fields, with the value they take. */
  own: Record<string, string>;
}

const CASES: Record<string, Case> = {
  'ds11_passport_application.pdf': {
    // Besides other people: the U.S. passports of a person with another nationality, the permanent address of a
    // person with one address, and a box named for the country whose tooltip says city.
    untouched:
      /^(Parent [12] |Current Spouse|Name of Spouse|Emergency Contact|Most recent U\.S\.|Your name as printed|Name as printed|Permanent Address|Applicant Address Country)/,
    own: {
      'Applicant First Name': 'Priya',
      'Applicant Last Name': 'Sharma',
      'Applicant Place of Birth': 'Jaipur',
      'Applicant Address CIty': 'Springfield',
    },
  },
  'i90_replace_green_card.pdf': {
    // Besides other people: the physical address to give only if different, the province and postal code of a
    // US address, the port of entry.
    untouched: /(Mother|Father|Interpreter|Preparer|P6_|P7_|P3_Line9_Height|P1_Line7|P1_Line6[gh]_|P3_Line3a1_)/,
    own: {
      'form1[0].#subform[0].P1_Line3b_GivenName[0]': 'Priya',
      'form1[0].#subform[0].P1_Line3a_FamilyName[0]': 'Sharma',
      'form1[0].#subform[0].P1_Line6e_State[0]': 'IL',
      'form1[0].#subform[0].P1_Line6f_ZipCode[0]': '62704',
    },
  },
  'ar11_change_of_address.pdf': {
    untouched: /S2A_/,
    own: { 'form1[0].#subform[0].S1_GivenName[0]': 'Priya', 'form1[0].#subform[0].S2B_CityOrTown[0]': 'Springfield' },
  },
  'employee_sample_form.pdf': {
    untouched: /^(Emergency_|Name_Suffix|Telephone_Work)/,
    own: { Name_First: 'Priya', Name_Last: 'Sharma', SSN: '123-45-6789' },
  },
  'osha301_incident_report.pdf': {
    untouched: /^301 (Facility|Name of Doctor|Phone$|Title$)/,
    own: { '301 Full name': 'Priya Anand Sharma', '301 Address City': 'Springfield' },
  },
  'icar_infection_control.pdf': { untouched: /./, own: {} },
  'il_firearm_bill_of_sale.pdf': { untouched: /Buyer|Seller/, own: {} },
  'ca_cannabis_duty_combed.pdf': {
    untouched: /(BusinessNumber|FromDate|ToDate|Total|Ext\[|PhoneNumber|BusinessInfo|PhysicalAddress)/,
    own: {},
  },
  'f1040_2010_prefilled.pdf': { untouched: /Page2\[0\]\.p2-t12[0-9]/, own: {} },
  'pdf_form_example.pdf': { untouched: /^$/, own: { 'Given Name Text Box': 'Priya', 'City Text Box': 'Springfield' } },
  // Nothing of the person's goes here; its radio groups' options are names with escaped bytes.
  'jp_application_form.pdf': { untouched: /./, own: {} },
};

describe('real forms', () => {
  test.each(Object.entries(CASES))('%s', async (file, { untouched, own }) => {
    const bytes = realworldForm(file);
    const before = pypdfFields(bytes);
    const after = pypdfFields((await fillPdfForm(bytes, profile)).data);
    const changed = Object.keys(after).filter((name) => untouched.test(name) && after[name] !== before[name]);
    expect(changed.map((name) => `${name} = ${after[name]}`)).toEqual([]);
    for (const [name, value] of Object.entries(own)) expect(after[name], name).toBe(value);
  });
});

describe('real forms whose boxes draw only a tick, their frames printed on the page', () => {
  test.each(['f1040_2010_prefilled.pdf', 'fr_cerfa_assurance_maladie.pdf'])(
    '%s: every box the fill left as it was looks exactly as before',
    async (file) => {
      const bytes = realworldForm(file);
      const out = (await fillPdfForm(bytes, profile)).data;
      const before = pypdfBoxes(bytes);
      const after = pypdfBoxes(out);
      expect(after.length).toBe(before.length);
      const left = before.filter((box, i) => box.state === after[i]?.state);
      expect(left.length).toBeGreaterThan(0);
      const changed: string[] = [];
      for (const page of new Set(left.map((b) => b.page))) {
        const drawn = pdftoppm(bytes, page, 144);
        const filled = pdftoppm(out, page, 144);
        for (const { box } of left.filter((b) => b.page === page)) {
          const n = differingPixels(drawn, filled, box, 144);
          if (n > 0) changed.push(`page ${page} at ${box.join(',')}: ${n} pixels`);
        }
      }
      expect(changed).toEqual([]);
    },
  );
});
