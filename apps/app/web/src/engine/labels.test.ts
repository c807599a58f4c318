import { describe, expect, it } from 'vitest';
import {
  KNOWN_FORMS,
  educationLevelOf,
  findKnownForm,
  keyFromLabel,
  parseEducation,
  projectForKnownForm,
  type EducationRecord,
  type Projection,
} from './labels';

describe('keyFromLabel', () => {
  const a70 = 'a'.repeat(70);
  const emoji = '\u{1F600}';
  it.each([
    ['Passport No. (if any)', 'passport_no'],
    ['Date of birth (DD/MM/YYYY)', 'date_of_birth'],
    ['', ''],
    [undefined, ''],
    [null, ''],
    ['  --  ', ''],
    ['(only a remark)', ''],
    ['Name (unclosed', 'name_unclosed'],
    ['a (b (c) d', 'a_d'], // from "(" to the next ")"
    ['जन्म तिथि', 'जन्म_तिथि'], // letters and vowel signs kept
    ['الاسم الكامل', 'الاسم_الكامل'],
    ['ФАМИЛИЯ Имя', 'фамилия_имя'],
    ['氏名（漢字）', '氏名_漢字'], // full-width brackets are not "(": only their text's separators go
    [a70, 'a'.repeat(60)],
    ['a'.repeat(59) + ' bcd', 'a'.repeat(59)], // the cut leaves a trailing "_", which goes
    ['a'.repeat(59) + emoji, 'a'.repeat(59)], // emoji is not a letter: "_" then trimmed
    ['a'.repeat(59) + '\u{20000}x', 'a'.repeat(59)], // a pair straddling the cut is dropped whole
    ['a'.repeat(58) + '\u{20000}x', 'a'.repeat(58) + '\u{20000}'],
    ['lone \uD800 surrogate', 'lone_surrogate'],
  ])('%j → %j', (label, key) => {
    expect(keyFromLabel(label)).toBe(key);
  });

  it('stays linear on many unclosed brackets', () => {
    expect(keyFromLabel('('.repeat(200_000) + 'x')).toBe('x');
  });
});

describe('educationLevelOf', () => {
  it.each([
    ['pg_diploma', 'master'], // "pg" of master is tried before the phrase of diploma
    ['degree', 'bachelor'],
    ['12th', 'highschool'],
    ['education', undefined],
    ['bachelors_degree', 'bachelor'],
    ['masters_degree', 'master'],
    ['PhD thesis', 'doctorate'],
    ['M.Tech', 'master'],
    ['Higher secondary', 'highschool'],
    ['associate degree', 'bachelor'], // the word "degree" of bachelor comes before diploma's phrase
    ['', undefined],
    ['Bachelor grade', 'bachelor'],
  ])('%j → %s', (text, level) => {
    expect(educationLevelOf(text)).toBe(level);
  });
});

describe('parseEducation', () => {
  it('splits a record into its parts', () => {
    expect(parseEducation({ bachelors_degree: 'B.Tech, Computer Science, IIT Delhi, 2015, 8.5/10' })).toEqual([
      {
        level: 'bachelor',
        degree: 'B.Tech',
        field: 'Computer Science',
        school: 'IIT Delhi',
        year: '2015',
        gpa: '8.5/10',
        raw: 'B.Tech, Computer Science, IIT Delhi, 2015, 8.5/10',
      },
    ]);
  });

  it.each([
    ['Physics, Mathematics', { degree: 'bachelor', field: 'Physics, Mathematics' }],
    ['MBA, Finance, 2018', { degree: 'MBA', field: 'Finance', year: '2018' }],
    ['Batch 2015 - 2019', { year: '2019', degree: 'bachelor' }], // the last year
    ['Class of 2015', { field: 'Class of 2015', degree: 'bachelor' }], // two words before the year: not a year
    ['to 2019', { year: '2019', degree: 'bachelor' }],
    ['Batch2015to2019', { year: '2019', degree: 'bachelor' }],
    ['78.5 %, First Class with Distinction', { gpa: '78.5 %', degree: 'bachelor' }], // a second grade is dropped
    [
      '7, St. Xavier College, Bachelor of Arts in History',
      { gpa: '7', school: 'St. Xavier College', degree: 'Bachelor of Arts in History' },
    ],
    [
      'Bachelor of Science with Honours in Physics and Chemistry',
      { gpa: 'Bachelor of Science with Honours in Physics and Chemistry', degree: 'bachelor' },
    ],
    [
      'Engineering in Bachelor degree program at',
      { field: 'Engineering in Bachelor degree program at', degree: 'bachelor' },
    ], // over 30 characters
  ])('%j', (value, parts) => {
    const empty: EducationRecord = {
      level: 'bachelor',
      degree: '',
      field: '',
      school: '',
      year: '',
      gpa: '',
      raw: value,
    };
    expect(parseEducation({ bachelor: value })).toEqual([{ ...empty, ...parts }]);
  });

  it('ranks by level, keeps the profile order within a level and skips other keys', () => {
    const recs = parseEducation(
      new Map([
        ['bachelor_1', 'BSc'],
        ['masters', 'MSc'],
        ['education', 'MBA'],
        ['phd', 'PhD'],
        ['ba', 'BA'],
        ['diploma', '   '],
      ]),
    );
    expect(recs.map((r) => [r.level, r.degree])).toEqual([
      ['doctorate', 'PhD'],
      ['master', 'MSc'],
      ['bachelor', 'BSc'],
      ['bachelor', 'BA'],
    ]);
  });

  it('reads a long piece that only looks like a year range without rescanning it', () => {
    const piece = 'to'.repeat(40_000) + '1990x';
    expect(parseEducation({ bachelor: piece })[0]?.field).toBe(piece);
  });

  it('reads no records from an empty or odd profile', () => {
    expect(parseEducation({})).toEqual([]);
    expect(parseEducation(undefined)).toEqual([]);
    expect(parseEducation({ degree: 'data:image/png;base64,iVBORw0KGgo=' })[0]?.level).toBe('bachelor');
  });
});

describe('known forms', () => {
  it('lists W-4 then W-9', () => {
    expect(KNOWN_FORMS.map((f) => [f.id, f.name])).toEqual([
      ['irs-w4', "IRS W-4 (Employee's Withholding)"],
      ['irs-w9', 'IRS W-9 (Request for Taxpayer ID)'],
    ]);
  });

  it.each([
    [['topmostSubform[0].Page1[0].Step1a[0].f1_01[0]', 'other'], 'irs-w4'],
    [['x', 'topmostSubform[0].Page1[0].Boxes3a-b_ReadOrder[0].c1_1[0]'], 'irs-w9'],
    [['Step1a[0]x', 'Boxes3a-b_ReadOrder[0]'], 'irs-w4'],
    [['Step1a', 'f1_01[0]'], undefined],
    [['Step1a[0', ']'], undefined], // joined with a space, so the signature does not appear
    [[], undefined],
  ])('%j → %s', (names, id) => {
    expect(findKnownForm(names)?.id).toBe(id);
  });
});

describe('projectForKnownForm', () => {
  const empty: Projection = {
    firstName: '',
    firstMiddle: '',
    lastName: '',
    fullName: '',
    street: '',
    city: '',
    state: '',
    zip: '',
    cityStateZip: '',
    email: '',
    ssn: '',
    ssn1: '',
    ssn2: '',
    ssn3: '',
  };

  it('projects a whole profile, the social security number split by its digits', () => {
    const profile = {
      first_name: 'Ada',
      middle_name: 'mary',
      last_name: 'Lovelace',
      address_1: '12 Main St',
      city: 'Springfield',
      state: 'IL',
      zip: '62704',
      email_address: 'ada@example.org',
      ssn: '123-45-6789',
    };
    expect(projectForKnownForm(profile)).toEqual({
      firstName: 'Ada',
      firstMiddle: 'Ada M',
      lastName: 'Lovelace',
      fullName: 'Ada mary Lovelace',
      street: '12 Main St',
      city: 'Springfield',
      state: 'IL',
      zip: '62704',
      cityStateZip: 'Springfield, IL 62704',
      email: 'ada@example.org',
      ssn: '123-45-6789',
      ssn1: '123',
      ssn2: '45',
      ssn3: '6789',
    });
  });

  it.each<[string, Record<string, string>, Partial<Projection>]>([
    [
      'a stored full name wins',
      { full_name: 'Ada King', first_name: 'Ada', last_name: 'Lovelace' },
      { fullName: 'Ada King', firstName: 'Ada', firstMiddle: 'Ada', lastName: 'Lovelace' },
    ],
    ['only a city', { city: 'Springfield' }, { city: 'Springfield', cityStateZip: 'Springfield' }],
    ['only state and ZIP', { state: 'IL', zip: '62704' }, { state: 'IL', zip: '62704', cityStateZip: 'IL 62704' }],
    ['a short number', { social_security_number: '12 34' }, { ssn: '12 34', ssn1: '123', ssn2: '4' }],
    ['nothing', {}, {}],
  ])('%s', (_what, profile, parts) => {
    expect(projectForKnownForm(profile)).toEqual({ ...empty, ...parts });
  });
});
