// matchFieldValues must grow linearly with the number of targets and with the size of the profile.
// Prints each ratio against its baseline measured in this run; exits 1 when a ratio is over its limit.

import { matchFieldValues, type FieldTarget } from '../src/engine/matcher';

// Node's, declared here because the web build's types leave Node out.
declare const process: { exit(code: number): never };

const LABELS = [
  'First name',
  'Middle initial',
  'Last name',
  'Name',
  'Full name',
  'Date of birth',
  'Age',
  'Place of birth',
  'Mobile phone number',
  'Telephone',
  'Email address',
  'Address',
  'Address line 2',
  'City',
  'State',
  'ZIP code',
  'Country',
  'Nationality',
  'Passport number',
  'Passport expiry date',
  'Mailing address',
  'Maiden name',
  'Name in Hindi',
  'Have you ever been refused a visa?',
  'For office use only',
  'Occupation',
  'Employer',
  'University',
  'Year of passing',
  "Today's date",
  'Signature',
  'Gender',
  'Marital status',
  'Box 12',
];

function profileOf(size: number): Map<string, string> {
  const p = new Map<string, string>([
    ['address_1', '12 Main St'],
    ['bachelors_degree', 'B.Tech, Computer Science, IIT Delhi, 2015, 8.5/10'],
    ['cell_phone', '98765 43210'],
    ['city', 'Pune'],
    ['country', 'India'],
    ['date_of_birth', '05/17/1990'],
    ['email_address', 'ada@example.org'],
    ['full_name', 'Ada Mary Lovelace'],
    ['mailing_address', 'PO Box 9'],
    ['passport_no', 'P1234567'],
    ['phone_country_code', '+91'],
    ['state', 'MH'],
    ['zip', '411001'],
  ]);
  // Learned values, as the form review stores them under label slugs.
  for (let i = 0; p.size < size; i++) p.set(`learned_field_${i}_previous_employer_reference`, `value ${i}`);
  return p;
}

function targetsOf(count: number): FieldTarget[] {
  return Array.from({ length: count }, (_, i) => ({
    label: LABELS[i % LABELS.length] ?? '',
    name: `topmostSubform[0].Page1[0].f1_${i}[0]`,
    maxLength: i % 17 === 0 ? 1 : -1,
  }));
}

/** Median milliseconds of one call, over enough calls for the clock to resolve. */
function timeOf(profile: Map<string, string>, targets: FieldTarget[]): number {
  const runs: number[] = [];
  for (let r = 0; r < 9; r++) {
    let calls = 0;
    const start = performance.now();
    let elapsed = 0;
    do {
      matchFieldValues(profile, targets);
      calls++;
      elapsed = performance.now() - start;
    } while (elapsed < 150);
    runs.push(elapsed / calls);
  }
  runs.sort((a, b) => a - b);
  return runs[4] ?? Number.NaN;
}

const small = profileOf(200);
const large = profileOf(2000);
timeOf(small, targetsOf(100)); // warm-up

const base = timeOf(small, targetsOf(100));
const moreTargets = timeOf(small, targetsOf(1000));
const largerProfile = timeOf(large, targetsOf(100));

let status = 0;
function report(what: string, ms: number, limit: number) {
  const ratio = ms / base;
  const ok = ratio <= limit;
  if (!ok) status = 1;
  console.log(
    `${what}: ${ms.toFixed(3)} ms vs ${base.toFixed(3)} ms → ratio ${ratio.toFixed(2)}× (limit ${limit}×) ${ok ? 'ok' : 'OVER'}`,
  );
}
console.log(`baseline, 100 targets, 200-key profile: ${base.toFixed(3)} ms`);
report('1,000 targets, 200-key profile', moreTargets, 11);
report('100 targets, 2,000-key profile', largerProfile, 11);
process.exit(status);
