// The web interface's lint rules, for a project whose root is `root` (the test runs them on small projects of its own).
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import importX from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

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
        'no-restricted-imports': ['error', {
          patterns: [
            { group: ['react', 'react/*', 'react-dom', 'react-dom/*'], message: 'the engine does not use React' },
            { group: ['**/ui', '**/ui/**'], message: 'the engine does not import the interface' },
            { group: ['**/ipc', '**/ipc.ts'], message: 'the engine takes a command-call function as an argument' },
          ],
        }],
      },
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
