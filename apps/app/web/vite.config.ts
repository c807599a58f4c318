import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { ortAssets } from './build/ort-assets';
import { tesseractAssets } from './build/tesseract-assets';

// The build's files are embedded into the program; apps/app/config passes --outDir so they land in the build tree.
export default defineConfig({
  plugins: [react(), tesseractAssets(), ortAssets()],
  base: '/',
  server: { port: 5173, strictPort: true },
  build: {
    target: 'es2022',
    sourcemap: false,
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
    // pdf.js in Node: the legacy build (the modern one needs a newer runtime), its worker in-process.
    alias: [{ find: /^pdfjs-dist$/, replacement: 'pdfjs-dist/legacy/build/pdf.mjs' }],
    setupFiles: ['src/engine/testing/pdfjs-node.ts'],
  },
});
