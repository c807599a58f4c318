// A formula copied from one cell to another: its relative A1 references move by the same rows and columns,
// as when a spreadsheet program fills a formula across. `$`-anchored parts, names, functions and text stay.

export const MAX_ROW = 1_048_576;
export const MAX_COLUMN = 16_384;

const REF_ERROR = '#REF!';

const CELL = /^(\$?)([A-Za-z]{1,3})(\$?)(\d+)$/;
const COLUMN = /^(\$?)([A-Za-z]{1,3})$/;
const ROW = /^(\$?)(\d+)$/;
// Letters, digits and the other characters a name, a function, a reference or a number may hold.
const WORD_CHAR = /[A-Za-z0-9_.$\\?]/;

export const columnOf = (letters: string): number => {
  let n = 0;
  for (const ch of letters.toUpperCase()) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
};

export const lettersOf = (n: number): string => {
  let letters = '';
  for (; n > 0; n = Math.floor((n - 1) / 26)) letters = String.fromCharCode(65 + ((n - 1) % 26)) + letters;
  return letters;
};

/** One end of a reference, moved; null when it leaves the sheet. */
function moveColumn(anchor: string, letters: string, by: number): string | null {
  const column = columnOf(letters);
  if (anchor === '$') return anchor + letters;
  const moved = column + by;
  return moved < 1 || moved > MAX_COLUMN ? null : lettersOf(moved);
}

function moveRow(anchor: string, digits: string, by: number): string | null {
  if (anchor === '$') return anchor + digits;
  const moved = Number(digits) + by;
  return moved < 1 || moved > MAX_ROW ? null : String(moved);
}

const isCell = (word: string): boolean => {
  const m = CELL.exec(word);
  return m !== null && columnOf(m[2]!) <= MAX_COLUMN && Number(m[4]) >= 1 && Number(m[4]) <= MAX_ROW;
};
const isColumn = (word: string): boolean => {
  const m = COLUMN.exec(word);
  return m !== null && columnOf(m[2]!) <= MAX_COLUMN;
};
const isRow = (word: string): boolean => {
  const m = ROW.exec(word);
  return m !== null && Number(m[2]) >= 1 && Number(m[2]) <= MAX_ROW;
};

function moveCell(word: string, rows: number, columns: number): string | null {
  const m = CELL.exec(word)!;
  const column = moveColumn(m[1]!, m[2]!, columns);
  const row = moveRow(m[3]!, m[4]!, rows);
  return column === null || row === null ? null : column + row;
}

function moveWhole(word: string, by: number, kind: 'column' | 'row'): string | null {
  const m = (kind === 'column' ? COLUMN : ROW).exec(word)!;
  return kind === 'column' ? moveColumn(m[1]!, m[2]!, by) : moveRow(m[1]!, m[2]!, by);
}

/**
 * The formula as it reads `rows` rows below and `columns` columns right of where it was written (negative
 * moves up or left). A reference that would leave the sheet becomes `#REF!`.
 */
export function shiftFormula(formula: string, rows: number, columns: number): string {
  let out = '';
  let i = 0;
  const n = formula.length;
  // The word starting at `at`, or '' when none does.
  const wordAt = (at: number): string => {
    let end = at;
    while (end < n && WORD_CHAR.test(formula[end]!)) end++;
    return formula.slice(at, end);
  };
  while (i < n) {
    const ch = formula[i]!;
    if (ch === '"' || ch === "'") {
      // A text, or a quoted sheet name; a doubled quote stands for one inside it.
      let end = i + 1;
      while (end < n) {
        if (formula[end] === ch) {
          if (formula[end + 1] === ch) end += 2;
          else break;
        } else end++;
      }
      out += formula.slice(i, end + 1);
      i = end + 1;
      continue;
    }
    if (ch === '[') {
      // A table column or a linked workbook: nothing in it moves.
      let depth = 0;
      let end = i;
      for (; end < n; end++) {
        if (formula[end] === '[') depth++;
        else if (formula[end] === ']' && --depth === 0) break;
      }
      out += formula.slice(i, end + 1);
      i = end + 1;
      continue;
    }
    if (ch === '#') {
      // An error value such as #REF! or #N/A.
      const m = /^#[A-Za-z0-9_/]*[!?]?/.exec(formula.slice(i))!;
      out += m[0];
      i += m[0].length;
      continue;
    }
    if (!WORD_CHAR.test(ch)) {
      out += ch;
      i++;
      continue;
    }
    const word = wordAt(i);
    let end = i + word.length;
    const next = formula[end];
    // A function's name or a sheet's: kept as written.
    if (next === '(' || next === '!') {
      out += word;
      i = end;
      continue;
    }
    // A range's second end, when `:` follows and the range is not itself a sheet prefix (Sheet1:Sheet3!A1).
    let second: string | null = null;
    if (next === ':') {
      const other = wordAt(end + 1);
      const after = formula[end + 1 + other.length];
      if (other !== '' && after !== '(' && after !== '!') second = other;
    }
    let moved: string | null | undefined; // undefined: not a reference
    if (isCell(word)) {
      if (second !== null && isCell(second)) {
        const a = moveCell(word, rows, columns);
        const b = moveCell(second, rows, columns);
        moved = a === null || b === null ? null : `${a}:${b}`;
        end += 1 + second.length;
      } else {
        moved = moveCell(word, rows, columns);
      }
    } else if (second !== null && isColumn(word) && isColumn(second)) {
      const a = moveWhole(word, columns, 'column');
      const b = moveWhole(second, columns, 'column');
      moved = a === null || b === null ? null : `${a}:${b}`;
      end += 1 + second.length;
    } else if (second !== null && isRow(word) && isRow(second)) {
      const a = moveWhole(word, rows, 'row');
      const b = moveWhole(second, rows, 'row');
      moved = a === null || b === null ? null : `${a}:${b}`;
      end += 1 + second.length;
    }
    out += moved === undefined ? word : moved === null ? REF_ERROR : moved;
    i = end;
  }
  return out;
}
