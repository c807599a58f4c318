// The flows against a scripted backend and engine: what reaches the Desktop, Past forms and the screen
// when steps succeed or fail.
import { describe, expect, test } from 'vitest';
import type { FormFieldInfo } from '../../engine/pdf';
import type { Call } from '../commands';
import { type Engines, makeFlows } from './flows';
import { type FormsAction, type FormsState, formsReducer, initialForms } from './state';

type Answer = (args: Record<string, unknown>) => unknown;

function world(answers: Record<string, Answer>, engineOverrides: Partial<Engines> = {}, shellOverrides = {}) {
  let state: FormsState = initialForms;
  const calls: Array<[string, Record<string, unknown>]> = [];
  const log = {
    errors: [] as string[],
    saved: [] as string[],
    past: [] as string[],
    downloads: [] as string[],
    refreshed: 0,
  };
  const call = (async (name: string, args: Record<string, unknown> = {}) => {
    calls.push([name, args]);
    const answer = answers[name];
    if (answer === undefined) throw `no answer for ${name}`;
    return answer(args);
  }) as Call;
  const fields: FormFieldInfo[] = [
    { name: 'name', label: 'Full name', kind: 'text', value: 'Ada' },
    { name: 'tick', label: 'tick', kind: 'check', value: 'Off' },
  ];
  const engines: Engines = {
    fillPdfForm: async () => ({ filled: 1, total: 2, data: new Uint8Array([9]), formLang: 'en', unencodable: [] }),
    listFormFields: async () => fields,
    applyFieldEdits: async () => new Uint8Array([7]),
    makeFillable: async () => ({ created: 3, filled: 2, data: new Uint8Array([8]) }),
    imageToPdf: async () => new Uint8Array([6]),
    makeDemoFlatPdf: async () => new Uint8Array([5]),
    detectFieldsByOcr: async () => ({ fields: [], note: '' }),
    fillOfficeForm: async () => ({ created: 0, filled: 0, data: new Uint8Array(), fields: [] }),
    officeToPdf: async () => new Uint8Array([4]),
    translateText: async (text) => `«${text}»`,
    ...engineOverrides,
  };
  const shell = {
    profileId: 'p1' as string | null,
    workSerial: 0,
    dataPoints: [{ key: 'full_name', value: 'Ada' }],
    fillLanguage: 'de',
    fillLanguageName: 'German',
    loadDataPoints: async () => {},
    refreshSavedForms: async () => {
      log.refreshed += 1;
    },
    showError: (text: string) => {
      if (text !== '') log.errors.push(text);
    },
    setSavedPath: (path: string) => log.saved.push(path),
    setPastStatus: (text: string) => log.past.push(text),
    ...shellOverrides,
  };
  const flows = makeFlows({
    call,
    engines,
    state: () => state,
    dispatch: (action: FormsAction) => {
      state = formsReducer(state, action);
    },
    shell: () => shell,
    download: (_bytes, name) => log.downloads.push(name),
  });
  return {
    flows,
    calls,
    log,
    shell,
    state: () => state,
    dispatch: (a: FormsAction) => (state = formsReducer(state, a)),
  };
}

const pdfFile = (name: string) =>
  new File([new Uint8Array([0x25, 0x50, 0x44, 0x46])], name, { type: 'application/pdf' });

describe('bringing a PDF with fields', () => {
  test('fills, saves to the Desktop, reviews and stores a version', async () => {
    const w = world({
      save_to_desktop: () => '/home/u/Desktop/w4.pdf',
      save_brought_form: () => ({ instance_id: 'i', version_no: 2, saves: 2 }),
    });
    await w.flows.bringFile(pdfFile('w4.pdf'));
    expect(w.state().status).toBe(
      'This form already had 2 field(s) — filled 1 from your vault; saved to your Desktop as w4.pdf. Review & correct the values below before you finalize.',
    );
    expect(w.log.saved).toEqual(['/home/u/Desktop/w4.pdf']);
    expect(w.state().formName).toBe('w4.pdf');
    expect(w.state().reviewFields).toHaveLength(2);
    expect(w.calls.find(([n]) => n === 'save_brought_form')?.[1]).toEqual({
      profileId: 'p1',
      name: 'w4.pdf',
      fieldsFilled: 1,
      fieldsTotal: 2,
      pdf: [9],
    });
    expect(w.log.past).toEqual(['Saved “w4.pdf” to Past forms (version 2, on-device).']);
    expect(w.log.errors).toEqual([]);
  });

  test('a refused Desktop save becomes a download, and the fill still reaches the review and Past forms', async () => {
    const w = world({
      save_to_desktop: () => {
        throw 'cannot create /home/u/Desktop: Permission denied';
      },
      save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
    });
    await w.flows.bringFile(pdfFile('Form.PDF'));
    expect(w.log.downloads).toEqual(['Form.PDF']);
    expect(w.log.errors).toEqual([
      'Couldn’t save to your Desktop (cannot create /home/u/Desktop: Permission denied) — saved to your Downloads folder instead.',
    ]);
    expect(w.state().reviewFields).toHaveLength(2);
    expect(w.log.past).toHaveLength(1);
  });

  test('fields that come with the fill are the review; the filled bytes are not listed again', async () => {
    const listed: string[] = [];
    const w = world(
      { save_to_desktop: () => '/d/f.pdf', save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }) },
      {
        fillPdfForm: async () => ({
          filled: 1,
          total: 1,
          data: new Uint8Array([9]),
          formLang: 'en',
          unencodable: [],
          fields: [{ name: 'q1', label: 'Question 1', kind: 'text' as const, value: 'Ada' }],
        }),
        listFormFields: async () => {
          listed.push('listed');
          return [];
        },
      },
    );
    await w.flows.bringFile(pdfFile('f.pdf'));
    expect(w.state().reviewFields).toEqual([{ name: 'q1', label: 'Question 1', kind: 'text', value: 'Ada' }]);
    expect(listed).toEqual([]);
    expect(w.log.past).toEqual(['Saved “f.pdf” to Past forms (version 1, on-device).']);
  });

  test('a broken PDF ends on the error line with nothing saved or stored', async () => {
    const w = world({}, { fillPdfForm: async () => Promise.reject(new Error('Failed to parse PDF document')) });
    await w.flows.bringFile(pdfFile('broken.pdf'));
    expect(w.log.errors).toEqual(['Failed to parse PDF document']);
    expect(w.calls.map(([n]) => n)).toEqual([]);
    expect(w.state().reviewFields).toEqual([]);
  });
});

test('a flat page: detection, created fields, stored with the created count', async () => {
  const progress: string[] = [];
  const w = world(
    { save_to_desktop: () => '/d/scan.pdf', save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }) },
    {
      fillPdfForm: async () => ({ filled: 0, total: 0, data: new Uint8Array([1]), formLang: 'en', unencodable: [] }),
      detectFieldsByOcr: async (_b, status) => {
        progress.push('seen');
        status('Reading text… 50%');
        return {
          fields: [
            { name: 'Full name', ontology_key: 'full_name', kind: 'text', rect: { page: 0, x: 1, y: 1, w: 9, h: 9 } },
          ],
          note: 'n',
        };
      },
    },
  );
  await w.flows.bringFile(new File([new Uint8Array([0x89, 0x50])], 'scan.png', { type: 'image/png' }));
  expect(progress).toEqual(['seen']);
  expect(w.state().status).toBe(
    'No form fields found — created 3 by OCR and filled 2 from your vault; saved as /d/scan.pdf. Review & correct the values below before you finalize.',
  );
  // A picture is saved as a PDF, under the picture's name with the PDF's ending.
  expect(w.calls.find(([n]) => n === 'save_to_desktop')?.[1]).toMatchObject({ filename: 'scan.pdf' });
  expect(w.calls.find(([n]) => n === 'save_brought_form')?.[1]).toMatchObject({
    name: 'scan.pdf',
    fieldsFilled: 2,
    fieldsTotal: 3,
  });
});

describe('fetchAndFill', () => {
  test('a download that is neither PDF nor image stops with its status', async () => {
    const w = world({ download_form: () => Array.from(new TextEncoder().encode('<html>')) });
    await w.flows.fetchAndFill(' https://x.gov/a ');
    expect(w.calls).toEqual([['download_form', { url: 'https://x.gov/a' }]]);
    expect(w.state().status).toBe(
      'Downloaded, but it isn’t a PDF or image. Word/Excel from a URL isn’t supported yet.',
    );
  });

  test('a downloaded PDF is stored under the last segment of its address', async () => {
    const w = world({
      download_form: () => new Uint8Array([0x25, 0x50, 0x44, 0x46]).buffer,
      save_to_desktop: () => '/d/w9.pdf',
      save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
    });
    await w.flows.fetchAndFill('https://irs.example/forms/w9.pdf');
    expect(w.calls.find(([n]) => n === 'save_brought_form')?.[1]).toMatchObject({ name: 'w9.pdf' });
  });

  test('an empty address asks for one and calls nothing', async () => {
    const w = world({});
    await w.flows.fetchAndFill('   ');
    expect(w.state().status).toBe('Enter a form URL (https://…).');
    expect(w.calls).toEqual([]);
  });
});

test('applyEdits stores a new version counting fields that hold a value', async () => {
  const w = world({
    save_to_desktop: () => '/home/u/Desktop/w4 (1).pdf',
    save_brought_form: () => ({ instance_id: 'i', version_no: 2, saves: 2 }),
  });
  w.dispatch({ type: 'document', doc: new Uint8Array([1]), name: 'w4.pdf' });
  w.dispatch({ type: 'review', fields: [{ name: 'a', label: 'a', kind: 'text', value: '' }], name: 'w4.pdf' });
  w.dispatch({ type: 'edit', name: 'a', value: 'x' });
  await w.flows.applyEdits();
  expect(w.calls.find(([n]) => n === 'save_to_desktop')?.[1]).toMatchObject({ filename: 'w4.pdf' });
  expect(w.calls.find(([n]) => n === 'save_brought_form')?.[1]).toMatchObject({
    name: 'w4.pdf',
    fieldsFilled: 1,
    fieldsTotal: 1,
    pdf: [7],
  });
  expect(w.state().edits.size).toBe(0);
  // The status names the file the backend wrote, which a clash on the Desktop may have numbered.
  expect(w.state().status).toBe(
    'Applied your edits — saved to your Desktop as w4 (1).pdf and updated the saved version (on-device).',
  );
});

test('saveLearnedValues stops at the first refusal; what was stored stays stored', async () => {
  const stored: string[] = [];
  const w = world({
    upsert_data_point: (args) => {
      if (args.key === 'employer') throw 'The app is locked.';
      stored.push(String(args.key));
      return null;
    },
  });
  w.dispatch({
    type: 'review',
    fields: [
      { name: 'c', label: 'City', kind: 'text', value: '' },
      { name: 'e', label: 'Employer', kind: 'text', value: '' },
      { name: 'z', label: 'Zip', kind: 'text', value: '' },
    ],
    name: 'f',
  });
  for (const [name, value] of [
    ['c', 'Paris'],
    ['e', 'Acme'],
    ['z', '75001'],
  ] as const)
    w.dispatch({ type: 'edit', name, value });
  await w.flows.saveLearnedValues();
  expect(stored).toEqual(['city']);
  expect(w.state().learnStatus).toBe("Couldn't save “Employer”: The app is locked.");
});

test('translation sends labels and worded values only, and a failure keeps what was shown', async () => {
  const sent: string[] = [];
  const w = world(
    {},
    {
      translateText: async (text) => {
        if (text === 'Boom') throw new Error('model missing');
        sent.push(text);
        return `«${text}»`;
      },
    },
  );
  w.dispatch({
    type: 'review',
    fields: [
      { name: 'd', label: 'Date of birth', kind: 'text', value: '12/03/1990' },
      { name: 'p', label: 'Phone', kind: 'text', value: '+1 555 0100' },
      { name: 'j', label: 'Job', kind: 'text', value: 'Engineer' },
      { name: 'b', label: 'Boom', kind: 'text', value: '' },
    ],
    name: 'f',
  });
  await w.flows.translateReview();
  expect(sent).toEqual(['Date of birth', 'Phone', 'Job', 'Engineer']);
  expect(w.state().translatedValues).toEqual({ j: '«Engineer»' });
  expect(w.state().translationStatus).toBe('Translation failed: model missing');
});

test('the signed copy is saved with -signed before the extension and is not stored under Past forms', async () => {
  const w = world({ save_to_desktop: (args) => `/d/${String(args.filename)}` });
  w.dispatch({ type: 'review', fields: [], name: 'w4.pdf' });
  w.dispatch({ type: 'set', patch: { signPadOpen: true } });
  await w.flows.exportSigned(new Uint8Array([3]));
  expect(w.calls.map(([n, a]) => [n, a.filename])).toEqual([['save_to_desktop', 'w4-signed.pdf']]);
  expect(w.state().signPadOpen).toBe(false);
  expect(w.state().doc).toEqual(new Uint8Array([3]));
  expect(w.state().status).toBe('Signed / annotated — flattened into the PDF and saved as /d/w4-signed.pdf.');
});

describe('one form at a time', () => {
  const answers = {
    save_to_desktop: (args: Record<string, unknown>) => `/home/u/Desktop/${String(args.filename)}`,
    save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
  };
  // A flat scan on which recognition finds nothing: no fill, no review of its own.
  const flatNothing: Partial<Engines> = {
    fillPdfForm: async (bytes) =>
      new Uint8Array(bytes)[0] === 0x25
        ? { filled: 1, total: 2, data: new Uint8Array([9]), formLang: 'en', unencodable: [] }
        : { filled: 0, total: 0, data: new Uint8Array([1]), formLang: 'en', unencodable: [] },
  };
  const reviewedThenEdited = async () => {
    const w = world(answers, flatNothing);
    await w.flows.bringFile(pdfFile('w4.pdf'));
    w.dispatch({ type: 'edit', name: 'name', value: 'Grace' });
    w.dispatch({ type: 'learnSkip', key: 'full_name', skip: true });
    w.dispatch({ type: 'set', patch: { learnStatus: 'Skipped — nothing was saved.' } });
    w.calls.length = 0;
    return w;
  };

  test.each([
    [
      'a flat scan where recognition finds nothing',
      (w: Awaited<ReturnType<typeof reviewedThenEdited>>) =>
        w.flows.bringFile(new File([new Uint8Array([0x89, 0x50])], 'scan.png', { type: 'image/png' })),
    ],
    ['the demo form', (w: Awaited<ReturnType<typeof reviewedThenEdited>>) => w.flows.loadDemoFlatForm()],
    ['a signed copy', (w: Awaited<ReturnType<typeof reviewedThenEdited>>) => w.flows.exportSigned(new Uint8Array([3]))],
  ])('%s replaces the review; "Apply changes" then has nothing to apply', async (_what, bringNext) => {
    const w = await reviewedThenEdited();
    await bringNext(w);
    expect(w.state().reviewFields).toEqual([]);
    expect(w.state().edits.size).toBe(0);
    expect(w.state().learnSkips.size).toBe(0);
    expect(w.state().learnStatus).toBe('');
    const before = w.calls.length;
    await w.flows.applyEdits();
    expect(w.calls.slice(before)).toEqual([]);
    expect(w.calls.some(([n]) => n === 'save_brought_form')).toBe(false);
  });

  test('an Office fill clears the form and its review, and the Office export becomes the document', async () => {
    const w = world(answers, {
      fillOfficeForm: async () => ({
        created: 1,
        filled: 1,
        data: new Uint8Array([1]),
        fields: [{ name: 'Full name', value: 'Ada' }],
      }),
    });
    await w.flows.bringFile(pdfFile('w4.pdf'));
    w.dispatch({ type: 'edit', name: 'name', value: 'Grace' });
    await w.flows.bringFile(new File([new Uint8Array([0x50, 0x4b])], 'form.docx'));
    expect(w.state()).toMatchObject({ doc: null, reviewFields: [], office: { kind: 'docx' } });
    expect(w.state().status).toContain(
      'downloaded to your Downloads folder as filled.docx (numbered if that name was taken)',
    );
    await w.flows.exportOfficeAsPdf();
    expect(w.state()).toMatchObject({ doc: new Uint8Array([4]), reviewFields: [], formName: 'filled' });
    expect(w.state().status).toBe(
      'Exported a PDF from the filled docx (on-device, content export); saved to your Desktop as filled. It’s previewed below and can be signed/submitted like any PDF.',
    );
  });

  test('a new document starts its view afresh; the reviewed form written again keeps its place', () => {
    let s = formsReducer(initialForms, { type: 'document', doc: new Uint8Array([1]), name: 'a.pdf' });
    const first = s.docSerial;
    s = formsReducer(s, { type: 'reexported', doc: new Uint8Array([2]) });
    expect(s.docSerial).toBe(first);
    s = formsReducer(s, { type: 'document', doc: new Uint8Array([3]), name: 'b.pdf' });
    expect(s.docSerial).toBe(first + 1);
  });
});

describe('a double click does the work once', () => {
  test.each([
    [
      'Apply changes & re-export',
      async (w: ReturnType<typeof world>) => {
        w.dispatch({ type: 'document', doc: new Uint8Array([1]), name: 'w4.pdf' });
        w.dispatch({ type: 'review', fields: [{ name: 'a', label: 'a', kind: 'text', value: '' }], name: 'w4.pdf' });
        w.dispatch({ type: 'edit', name: 'a', value: 'x' });
        await Promise.all([w.flows.applyEdits(), w.flows.applyEdits()]);
      },
    ],
    [
      'Fill this',
      async (w: ReturnType<typeof world>) => {
        await Promise.all([w.flows.fetchAndFill('https://x.gov/w4.pdf'), w.flows.fetchAndFill('https://x.gov/w4.pdf')]);
      },
    ],
  ])('%s: one file, one version', async (_what, clickTwice) => {
    const w = world({
      download_form: () => new Uint8Array([0x25, 0x50, 0x44, 0x46]).buffer,
      save_to_desktop: () => '/home/u/Desktop/w4.pdf',
      save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
    });
    await clickTwice(w);
    expect(w.calls.filter(([n]) => n === 'save_to_desktop')).toHaveLength(1);
    expect(w.calls.filter(([n]) => n === 'save_brought_form')).toHaveLength(1);
    expect(w.state().busy).toBe('');
  });

  test('the busy line says what runs while it runs, and is gone after a failure with no stale progress', async () => {
    const seen: string[] = [];
    const w = world(
      {
        download_form: () => {
          throw 'the download request failed';
        },
      },
      {},
    );
    const original = w.flows.fetchAndFill;
    await original('https://x.gov/w4.pdf');
    expect(w.state().busy).toBe('');
    expect(w.state().status).toBe('');
    expect(w.log.errors).toEqual([
      'Couldn’t download the form: the site did not answer, refused the request or sent an error page. Check the address and your internet connection, then try again.',
    ]);
    const v = world(
      {
        save_to_desktop: () => '/home/u/Desktop/w4.pdf',
        save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
      },
      {
        fillPdfForm: async () => {
          seen.push(v.state().busy);
          return { filled: 1, total: 2, data: new Uint8Array([9]), formLang: 'en', unencodable: [] };
        },
      },
    );
    await v.flows.bringFile(pdfFile('w4.pdf'));
    expect(seen).toEqual(['Filling w4.pdf from your vault…']);
    expect(v.state().busy).toBe('');
  });
});

describe('work stays with its profile', () => {
  test('a fill that finishes after another profile was chosen stores nothing and shows nothing', async () => {
    const w = world(
      {
        save_to_desktop: () => '/home/u/Desktop/w4.pdf',
        save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
      },
      {
        fillPdfForm: async () => {
          // the person chooses another profile while the form is being filled
          w.shell.profileId = 'p2';
          w.shell.workSerial += 1;
          w.dispatch({ type: 'profileChanged' });
          return { filled: 1, total: 2, data: new Uint8Array([9]), formLang: 'en', unencodable: [] };
        },
      },
    );
    await w.flows.bringFile(pdfFile('w4.pdf'));
    expect(w.calls).toEqual([]);
    expect(w.state()).toMatchObject({ doc: null, reviewFields: [], status: '', busy: '' });
    expect(w.log.errors).toEqual([]);
  });

  test('choosing another profile clears the form, the review, its edits and the learn panel, and keeps the search', () => {
    let s = formsReducer(initialForms, { type: 'document', doc: new Uint8Array([1]), name: 'w4.pdf' });
    s = formsReducer(s, {
      type: 'review',
      fields: [{ name: 'a', label: 'A', kind: 'text', value: '' }],
      name: 'w4.pdf',
    });
    s = formsReducer(s, { type: 'edit', name: 'a', value: 'x' });
    s = formsReducer(s, {
      type: 'set',
      patch: {
        status: 'This form already had 1 field(s)…',
        query: 'passport',
        learnStatus: 'Skipped — nothing was saved.',
      },
    });
    s = formsReducer(s, { type: 'profileChanged' });
    expect(s).toMatchObject({
      doc: null,
      reviewFields: [],
      formName: '',
      status: '',
      learnStatus: '',
      query: 'passport',
    });
    expect(s.edits.size).toBe(0);
  });
});

describe('the status says what is true', () => {
  test.each([
    [
      'a flat PDF: nothing to fill, nothing saved',
      { filled: 0, total: 0 },
      'No AcroForm fields in this PDF (flat/scanned), so nothing was saved — use “Detect fields (OCR)” below to create them.',
      0,
    ],
    [
      'fields, none matched: nothing saved',
      { filled: 0, total: 4 },
      'None of this PDF’s 4 form field(s) matched your vault, so nothing was saved.',
      0,
    ],
    [
      'filled: the file the backend wrote',
      { filled: 2, total: 4 },
      'Filled 2 of 4 existing form fields from the vault; saved to your Desktop as lo_names (1).pdf.',
      1,
    ],
  ])('Fill existing fields, %s', async (_what, counts, text, saves) => {
    const w = world(
      { save_to_desktop: () => '/home/u/Desktop/lo_names (1).pdf' },
      {
        fillPdfForm: async () => ({ ...counts, data: new Uint8Array([9]), formLang: 'en', unencodable: [] }),
      },
    );
    w.dispatch({ type: 'document', doc: new Uint8Array([1]), name: 'lo_names.pdf' });
    await w.flows.fillExistingFields();
    expect(w.state().status).toBe(text);
    expect(w.calls.filter(([n]) => n === 'save_to_desktop')).toHaveLength(saves);
  });

  test.each([
    ['/home/u/Documents/w4.pdf', 'saved as /home/u/Documents/w4.pdf'],
    ['/home/u/Desktop/w4 (2).pdf', 'saved to your Desktop as w4 (2).pdf'],
  ])('a file written to %s is named where it is', async (path, place) => {
    const w = world({
      save_to_desktop: () => path,
      save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
    });
    await w.flows.bringFile(pdfFile('w4.pdf'));
    expect(w.state().status).toContain(`; ${place}. Review`);
  });

  test('a refused Desktop save says the file was downloaded, under the name it got', async () => {
    const w = world({
      save_to_desktop: () => {
        throw 'no Desktop';
      },
      save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
    });
    await w.flows.bringFile(pdfFile('w4'));
    expect(w.log.downloads).toEqual(['w4.pdf']);
    expect(w.state().status).toContain(
      '; downloaded to your Downloads folder as w4.pdf (numbered if that name was taken). Review',
    );
  });

  test('a library error text never reaches the error line', async () => {
    const w = world({}, { fillPdfForm: async () => Promise.reject(new TypeError('Load failed')) });
    await w.flows.bringFile(pdfFile('w4.pdf'));
    expect(w.log.errors).toHaveLength(1);
    expect(w.log.errors[0]).not.toMatch(/TypeError|Load failed/);
  });
});

describe('translation goes from the form’s own language', () => {
  const spanish: FormFieldInfo[] = [
    { name: 'n', label: 'Nombre y apellidos del solicitante', kind: 'text', value: 'Ada' },
    { name: 'c', label: 'Ciudad de la residencia', kind: 'text', value: 'Madrid' },
  ];

  test('a Spanish form with the fill language English is translated from Spanish', async () => {
    const pairs: string[] = [];
    const w = world(
      {},
      { translateText: async (text, from, to) => (pairs.push(`${from}>${to}`), `«${text}»`) },
      { fillLanguage: 'en', fillLanguageName: 'English' },
    );
    w.dispatch({ type: 'review', fields: spanish, name: 'f' });
    await w.flows.translateReview();
    expect(new Set(pairs)).toEqual(new Set(['es>en']));
    expect(w.state().translationStatus).toMatch(/^Whole form shown in English/);
  });

  test('a form already in the fill language is not sent', async () => {
    const sent: string[] = [];
    const w = world(
      {},
      { translateText: async (text) => (sent.push(text), text) },
      { fillLanguage: 'es', fillLanguageName: 'Spanish' },
    );
    w.dispatch({ type: 'review', fields: spanish, name: 'f' });
    await w.flows.translateReview();
    expect(sent).toEqual([]);
    expect(w.state().translationStatus).toBe('This form is already in your language (Spanish).');
  });

  test('a missing model is named with the folder its files go in', async () => {
    const w = world(
      {},
      {
        translateText: async () => {
          throw new Error(
            '`local_files_only=true` or `env.allowRemoteModels=false` and file was not found locally at "vtnmodel://localhost/translation/opus-mt-en-de/config.json".',
          );
        },
      },
    );
    w.dispatch({ type: 'review', fields: [{ name: 'j', label: 'Job title', kind: 'text', value: '' }], name: 'f' });
    await w.flows.translateReview();
    expect(w.state().translationStatus).toBe(
      'Translation failed: the translation model “opus-mt-en-de” is not on this device. Put its files in ~/.local/share/com.orvanta.app/models/translation/opus-mt-en-de/ (the README’s “Translation models” lists them), then try again.',
    );
  });
});

describe('values that could not be drawn, and a page read in English instead', () => {
  const stored = {
    save_to_desktop: () => '/d/f.pdf',
    save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
  };
  const undrawn = [
    { field: 'name_hi', value: 'राजेश' },
    { field: 'city', value: 'ሰላም' },
  ];
  const fellBack =
    "The 'hin' OCR model is neither on this device nor downloadable now — read in English (built in) instead.";

  test('the fill of a brought form names every value it could not draw', async () => {
    const w = world(stored, {
      fillPdfForm: async () => ({
        filled: 1,
        total: 3,
        data: new Uint8Array([9]),
        formLang: 'en',
        unencodable: undrawn,
      }),
    });
    await w.flows.bringFile(pdfFile('f.pdf'));
    expect(w.state().status).toBe(
      'This form already had 3 field(s) — filled 1 from your vault; saved as /d/f.pdf. Review & correct the values below before you finalize. Couldn’t draw “राजेश” (name_hi), “ሰላም” (city): no font for their scripts was at hand, so those fields were left empty.',
    );
  });

  test('applied edits name the one value that could not be drawn instead of only saying they were applied', async () => {
    const w = world(stored, {
      applyFieldEdits: async () => Object.assign(new Uint8Array([7]), { unencodable: [{ field: 'a', value: 'राजेश' }] }),
    });
    w.dispatch({ type: 'document', doc: new Uint8Array([1]), name: 'f.pdf' });
    w.dispatch({ type: 'review', fields: [{ name: 'a', label: 'a', kind: 'text', value: '' }], name: 'f.pdf' });
    w.dispatch({ type: 'edit', name: 'a', value: 'राजेश' });
    await w.flows.applyEdits();
    expect(w.state().status).toBe(
      'Applied your edits — saved as /d/f.pdf and updated the saved version (on-device). Couldn’t draw “राजेश” (a): no font for its script was at hand, so that field was left empty.',
    );
  });

  test('applied edits name each edit the form did not take, and why', async () => {
    const refused = [
      { field: 'zip', value: '123456789', reason: 'too-long' },
      { field: 'gender', value: 'Other', reason: 'not-an-option' },
    ] as const;
    const w = world(stored, {
      applyFieldEdits: async () => Object.assign(new Uint8Array([7]), { unencodable: [], refused: [...refused] }),
    });
    w.dispatch({ type: 'document', doc: new Uint8Array([1]), name: 'f.pdf' });
    w.dispatch({ type: 'review', fields: [{ name: 'zip', label: 'zip', kind: 'text', value: '' }], name: 'f.pdf' });
    w.dispatch({ type: 'edit', name: 'zip', value: '123456789' });
    await w.flows.applyEdits();
    expect(w.state().status).toBe(
      'Applied your edits — saved as /d/f.pdf and updated the saved version (on-device). Not applied, left as before: “123456789” for zip (longer than the field takes), “Other” for gender (not one of its choices).',
    );
  });

  test.each([
    [
      'fields found',
      1,
      `${fellBack} No form fields found — created 3 by OCR and filled 2 from your vault; saved as /d/f.pdf. Review & correct the values below before you finalize.`,
    ],
    ['nothing found', 0, `${fellBack} No fields could be detected automatically on this form.`],
  ])('a flat page read in English says so first: %s', async (_what, n, want) => {
    const field = {
      name: 'Full name',
      ontology_key: 'full_name',
      kind: 'text',
      rect: { page: 0, x: 1, y: 1, w: 9, h: 9 },
    };
    const w = world(stored, {
      fillPdfForm: async () => ({ filled: 0, total: 0, data: new Uint8Array([1]), formLang: 'en', unencodable: [] }),
      detectFieldsByOcr: async () => ({
        fields: n > 0 ? [field] : [],
        note: `${fellBack} Detected ${n} field(s)…`,
        fallback: fellBack,
      }),
    });
    await w.flows.bringFile(pdfFile('scan.pdf'));
    expect(w.state().status).toBe(want);
  });
});

test('a file that cannot be read leaves the form that was there, its review and edits, as they were', async () => {
  let broken = false;
  const w = world(
    {
      save_to_desktop: () => '/home/u/Desktop/w4.pdf',
      save_brought_form: () => ({ instance_id: 'i', version_no: 1, saves: 1 }),
    },
    {
      fillPdfForm: async () => {
        if (broken) throw new Error('This file is not a PDF document.');
        return { filled: 1, total: 2, data: new Uint8Array([9]), formLang: 'en', unencodable: [] };
      },
    },
  );
  await w.flows.bringFile(pdfFile('w4.pdf'));
  w.dispatch({ type: 'edit', name: 'name', value: 'Grace' });
  broken = true;
  await w.flows.bringFile(pdfFile('notes.pdf'));
  expect(w.log.errors).toEqual(['This file is not a PDF document.']);
  expect(w.state()).toMatchObject({ doc: new Uint8Array([9]), formName: 'w4.pdf' });
  expect(w.state().reviewFields).toHaveLength(2);
  expect([...w.state().edits]).toEqual([['name', 'Grace']]);
});
