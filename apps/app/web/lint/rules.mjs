// The web interface's lint rules, for a project whose root is `root` (the test runs them on small projects of its own).
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import importX from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The engine modules and libraries that the build puts into chunks of their own, loaded on first need: the window
// reads its entry script before the first paint, so nothing here may reach it. Translation is not among them: its
// module only picks a route, and it loads its library itself.
const HEAVY_ENGINE = '(^|/)engine/(pdf|pdfjs|office|ocr|identity|fonts|appearance|automation)(\\.ts|/.*)?$';
// pdf-lib's standard-font table is a small module of its own that the font wiring hands to the fonts chunk.
const HEAVY_LIBRARIES =
  '^(pdf-lib(?!/es/api/StandardFonts$)|pdfjs-dist|tesseract\\.js|tesseract\\.js-core|@huggingface/transformers|' +
  'onnxruntime-web|fast-xml-parser|@zxing/library|@pdf-lib/fontkit|fflate)(/.*)?$';

/** The one interface module that loads the heavy engine, each part as the chunk of its own. */
export const ENGINE_LOADER = 'src/ui/lazy-engine.ts';
/**
 * The engine worker's script and the module that serves it: the bundle gives the worker its own scripts, so they
 * take the engine as any engine module does.
 */
export const WORKER_ENTRIES = ['src/engine-worker/engine.worker.ts', 'src/engine-worker/serving.ts'];

const staticHeavy = {
  patterns: [
    {
      regex: HEAVY_ENGINE,
      caseSensitive: true,
      allowTypeImports: true,
      message: `the heavy engine loads on first need, through ${ENGINE_LOADER}`,
    },
    {
      regex: HEAVY_LIBRARIES,
      caseSensitive: true,
      allowTypeImports: true,
      message: 'the interface leaves this library to the engine, which loads it on first need',
    },
  ],
};
// A loading import() written as a string the selector can read; esquery takes the pattern between slashes.
const dynamicOf = (pattern) => `ImportExpression[source.value=/${pattern.replaceAll('/', '\\/')}/]`;
const dynamicHeavyLibrary = {
  selector: dynamicOf(HEAVY_LIBRARIES),
  message: 'the interface leaves this library to the engine, which loads it on first need',
};
const dynamicHeavyEngine = {
  selector: dynamicOf(HEAVY_ENGINE),
  message: `the heavy engine loads through ${ENGINE_LOADER}, so that each part is loaded one way`,
};

export function webLint(web) {
  return tseslint.config(
    {
      basePath: web,
      ignores: ['lint/**', 'dist/**', 'test-fixtures/**', '**/*.bundle.ts', '**/*.js', '**/*.mjs'],
    },
    {
      basePath: web,
      files: ['**/*.ts', '**/*.tsx'],
      languageOptions: {
        parser: tseslint.parser,
        parserOptions: {
          // The build's own scripts are outside tsconfig.json's files; they get the default options.
          projectService: { allowDefaultProject: ['vite.config.ts', 'build/*.ts'] },
          tsconfigRootDir: web,
        },
      },
      plugins: { '@typescript-eslint': tseslint.plugin, 'import-x': importX, 'react-hooks': reactHooks },
      settings: {
        'import-x/extensions': ['.ts', '.tsx'],
        'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
        'import-x/resolver-next': [createTypeScriptImportResolver({ project: `${web}/tsconfig.json` })],
      },
      linterOptions: { reportUnusedDisableDirectives: 'error' },
      rules: {
        // Promises that nobody awaits or that are handed where no one awaits them lose their errors.
        '@typescript-eslint/no-floating-promises': 'error',
        '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
        '@typescript-eslint/await-thenable': 'error',
        // An object in a message prints as [object Object].
        '@typescript-eslint/restrict-template-expressions': 'error',
        '@typescript-eslint/switch-exhaustiveness-check': ['error', { considerDefaultExhaustiveForUnions: true }],
        '@typescript-eslint/no-explicit-any': 'error',
        '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
        'no-throw-literal': 'error',
        'import-x/no-cycle': 'error',
        'import-x/no-self-import': 'error',
      },
    },
    {
      // A hook called conditionally, or a callback that misses what it reads, works until that value changes. The
      // engine has no hooks (a parameter named `use` is not one).
      basePath: web,
      files: ['src/**/*.ts', 'src/**/*.tsx'],
      ignores: ['src/engine/**'],
      rules: {
        'react-hooks/rules-of-hooks': 'error',
        'react-hooks/exhaustive-deps': 'error',
      },
    },
    {
      // The engine is plain TypeScript: it takes a command-call function instead of importing the page's.
      basePath: web,
      files: ['src/engine/**'],
      rules: {
        'no-restricted-imports': [
          'error',
          {
            patterns: [
              { group: ['react', 'react/*', 'react-dom', 'react-dom/*'], message: 'the engine does not use React' },
              { group: ['**/ui', '**/ui/**'], message: 'the engine does not import the interface' },
              { group: ['**/ipc', '**/ipc.ts'], message: 'the engine takes a command-call function as an argument' },
            ],
          },
        ],
      },
    },
    {
      // Outside the engine, the heavy parts come only as types, and only the loader loads them. Tests run in Node
      // and are no part of the window's scripts.
      basePath: web,
      files: ['src/**/*.ts', 'src/**/*.tsx'],
      ignores: ['src/engine/**', 'src/**/*.test.ts', 'src/**/*.test.tsx', ...WORKER_ENTRIES],
      rules: {
        '@typescript-eslint/no-restricted-imports': ['error', staticHeavy],
        'no-restricted-syntax': ['error', dynamicHeavyLibrary, dynamicHeavyEngine],
      },
    },
    {
      basePath: web,
      files: [ENGINE_LOADER],
      rules: { 'no-restricted-syntax': ['error', dynamicHeavyLibrary] },
    },
    {
      // A command's rejection reaches the page as the backend's own text, a plain string; the tests' stand-ins for
      // the command call reject the same way.
      basePath: web,
      files: ['src/ipc.ts', 'src/**/*.test.ts', 'src/**/*.test.tsx'],
      rules: { 'no-throw-literal': 'off' },
    },
  );
}
