import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { ortAssets } from './build/ort-assets';
import { pdfjsAssets } from './build/pdfjs-assets';
import { tesseractAssets } from './build/tesseract-assets';

// The build's files are embedded into the program; apps/app/config passes --outDir so they land in the build tree.
export default defineConfig({
  plugins: [react(), tesseractAssets(), ortAssets(), pdfjsAssets()],
  base: '/',
  resolve: {
    // ONNX Runtime's plain WebAssembly build rather than the default one with WebGPU support: translation uses the
    // WebAssembly backend only, and the WebGPU build's asynchronous glue made every model run about four times
    // slower in the web view (2.3 ms against 0.6 ms per decoder step of the test translation model).
    alias: [{ find: /^onnxruntime-web$/, replacement: 'onnxruntime-web/wasm' }],
  },
  // Test builds carry the hooks that the window tests drive (apps/app/config passes the setting); without it the
  // page leaves them out.
  define: { __AUTOMATION_HOOKS__: JSON.stringify(process.env.VTN_AUTOMATION_HOOKS === 'ON') },
  server: { port: 5173, strictPort: true },
  // The engine worker loads the engine's modules on first need, which takes module workers.
  worker: { format: 'es' },
  build: {
    target: 'es2022',
    sourcemap: false,
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
    // Fixtures come from real writers (LibreOffice, reportlab) and results go to real readers, started as programs;
    // on a busy machine a start alone can pass the default five seconds.
    testTimeout: 60000,
    hookTimeout: 120000,
    // pdf.js in Node: the legacy build (the modern one needs a newer runtime), its worker in-process.
    alias: [{ find: /^pdfjs-dist$/, replacement: 'pdfjs-dist/legacy/build/pdf.mjs' }],
    setupFiles: ['src/engine/testing/pdfjs-node.ts'],
  },
});
