import { describe, expect, it } from 'vitest';
import { initialShell, removalOpen, type ShellState, shellReducer, tabEnabled } from './state';

const FILL = new Set(['en', 'hi', 'fr']);
const withChosen = (chosen: string | null, extra: Partial<ShellState> = {}): ShellState => ({
  ...initialShell('en'),
  locked: false,
  chosen,
  ...extra,
});

describe('data points', () => {
  it.each([
    ['a fill-language code sets the fill language', 'hi', 'hi'],
    ['a value that is no fill-language code leaves it', 'klingon', 'fr'],
  ])('native_language: %s', (_what, value, expected) => {
    const state = withChosen('p1', { fillLang: 'fr' });
    const next = shellReducer(state, {
      type: 'dataPoints',
      profileId: 'p1',
      fillCodes: FILL,
      points: [
        { key: 'full_name', value: 'Ada' },
        { key: 'native_language', value },
      ],
    });
    expect(next.fillLang).toBe(expected);
    expect(next.dataPoints).toHaveLength(2);
  });

  it('an answer for a profile that is no longer chosen changes nothing', () => {
    const state = withChosen('p2', { dataPoints: [{ key: 'k', value: 'of p2' }] });
    const next = shellReducer(state, {
      type: 'dataPoints',
      profileId: 'p1',
      fillCodes: FILL,
      points: [{ key: 'native_language', value: 'hi' }],
    });
    expect(next).toBe(state);
    expect(shellReducer(state, { type: 'savedForms', profileId: 'p1', forms: [] })).toBe(state);
  });
});

describe('tabs', () => {
  it.each([
    ['setup', null, true],
    ['docs', null, true],
    ['forms', null, false],
    ['history', null, false],
    ['forms', 'p1', true],
    ['history', 'p1', true],
  ] as const)('%s with chosen %s: enabled %s', (tab, chosen, enabled) => {
    expect(tabEnabled({ chosen }, tab)).toBe(enabled);
    const next = shellReducer(withChosen(chosen), { type: 'tab', tab });
    expect(next.tab).toBe(enabled ? tab : 'setup');
  });

  it('locking forgets the chosen profile but keeps the tab and the data points', () => {
    const state = withChosen('p1', { tab: 'history', dataPoints: [{ key: 'a', value: 'b' }] });
    const next = shellReducer(state, { type: 'locked' });
    expect(next).toMatchObject({ locked: true, chosen: null, tab: 'history', dataPoints: [{ key: 'a', value: 'b' }] });
  });
});

describe('removal', () => {
  it('shows only while its profile is chosen, and keeps the typed passphrase across a change of profile', () => {
    let state = shellReducer(withChosen('p1'), { type: 'openRemoval', id: 'p1' });
    state = shellReducer(state, { type: 'removalPassphrase', text: 'secret' });
    expect(removalOpen(state)).toBe(true);
    state = shellReducer(state, { type: 'choose', id: 'p2' });
    expect(removalOpen(state)).toBe(false);
    state = shellReducer(state, { type: 'choose', id: 'p1' });
    expect(removalOpen(state)).toBe(true);
    expect(state.removalPassphrase).toBe('secret');
  });

  it('typing clears the removal error; removing the chosen profile empties the vault shown', () => {
    let state = shellReducer(withChosen('p1', { dataPoints: [{ key: 'a', value: 'b' }] }), {
      type: 'removalError',
      text: 'x',
    });
    state = shellReducer(state, { type: 'removalPassphrase', text: 's' });
    expect(state.removalError).toBeNull();
    expect(shellReducer(state, { type: 'profileRemoved', id: 'p2' }).chosen).toBe('p1');
    expect(shellReducer(state, { type: 'profileRemoved', id: 'p1' })).toMatchObject({ chosen: null, dataPoints: [] });
  });
});

describe('whose work the screens hold', () => {
  const chosen = (state: ShellState, id: string) => shellReducer(state, { type: 'choose', id });

  it('another profile starts clean; the same one again, after a lock, keeps its work', () => {
    const a = chosen(withChosen(null), 'p1');
    const locked = shellReducer(a, { type: 'locked' });
    const again = chosen(locked, 'p1');
    expect(again.workSerial).toBe(a.workSerial);
    const other = chosen(again, 'p2');
    expect(other).toMatchObject({ owner: 'p2', workSerial: a.workSerial + 1 });
  });

  it('removing the profile the work is for drops it; removing another keeps it', () => {
    const a = chosen(withChosen(null), 'p1');
    expect(shellReducer(a, { type: 'profileRemoved', id: 'p9' }).workSerial).toBe(a.workSerial);
    expect(shellReducer(a, { type: 'profileRemoved', id: 'p1' })).toMatchObject({
      owner: null,
      chosen: null,
      workSerial: a.workSerial + 1,
    });
  });
});
