#!/usr/bin/env node
// Turns the web build's output folder into a C++ source: the files, Brotli-compressed where that helps (kept beside
// it and pulled in with .incbin, so a large build does not become a huge initializer list), their table, and the
// digests that the content security policy needs. Usage:
//   node embed-assets.mjs --dist DIR --out FILE.cpp --blobs DIR [--namespace vtn]
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, relative, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, constants as z } from 'node:zlib';

const MIME = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.map': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.mp4': 'video/mp4',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.txt': 'text/plain',
  // Served as stored: the loader inflates it itself, so it must not look like a content encoding.
  '.gz': 'application/gzip',
};
const SCRIPT_EXTENSIONS = ['.js', '.mjs'];
// Best compression for ordinary files; very large ones (WebAssembly modules, model data) would take minutes at 11.
const LARGE_FILE = 4 * 1024 * 1024;

function parseArgs(argv) {
  const opts = { namespace: 'vtn' };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i]?.replace(/^--/, '');
    if (!['dist', 'out', 'blobs', 'namespace'].includes(key) || argv[i + 1] === undefined) {
      throw new Error(`unexpected argument ${argv[i]}`);
    }
    opts[key] = argv[i + 1];
  }
  for (const key of ['dist', 'out', 'blobs']) {
    if (!opts[key]) throw new Error(`--${key} is required`);
  }
  if (!/^[A-Za-z_]\w*(::[A-Za-z_]\w*)*$/.test(opts.namespace)) throw new Error('--namespace is not a C++ namespace');
  return opts;
}

function listFiles(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...listFiles(full));
    else if (entry.isFile()) out.push(full);
  }
  return out;
}

function extension(path) {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot).toLowerCase() : '';
}

export function mimeType(path) {
  return MIME[extension(path)] ?? 'application/octet-stream';
}

// A policy hash-source: 'sha256-<base64 of the digest>'.
export function policyDigest(bytes) {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

// The texts of a page's inline scripts, as the browser sees them: comments are not scripts, and the HTML parser
// turns CR LF and lone CR into LF before a script's text exists.
export function inlineScripts(html) {
  const text = html.replace(/\r\n?/g, '\n').replace(/<!--[\s\S]*?-->/g, '');
  const scripts = [];
  for (const m of text.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi)) {
    // The attribute src itself: data-src and the like leave the script inline.
    if (!/(?:^|\s)src\s*=/i.test(m[1])) scripts.push(m[2]);
  }
  return scripts;
}

// Already-compressed formats: Brotli gains nothing on them, and stored as they are they are served from the
// program's own memory without decoding.
const STORED_AS_IS = ['.gz', '.png', '.jpg', '.jpeg', '.gif', '.webp', '.woff2', '.mp4'];

// The bytes to store and whether they are Brotli data. A file that Brotli shrinks by less than 1/32 is stored
// as it is.
export function storedForm(path, bytes) {
  if (STORED_AS_IS.includes(extension(path))) return { stored: bytes, compressed: false };
  const compressed = brotliCompressSync(bytes, {
    params: {
      [z.BROTLI_PARAM_QUALITY]: bytes.length > LARGE_FILE ? 9 : z.BROTLI_MAX_QUALITY,
      [z.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  if (bytes.length > 0 && compressed.length > bytes.length - bytes.length / 32) {
    return { stored: bytes, compressed: false };
  }
  return { stored: compressed, compressed: true };
}

// A C++ string literal. Octal escapes have no run-on problem with the characters that follow.
function cppString(text) {
  let out = '"';
  for (const b of Buffer.from(text, 'utf8')) {
    const c = String.fromCharCode(b);
    if (b >= 0x20 && b < 0x7f && c !== '"' && c !== '\\' && c !== '?') out += c;
    else out += `\\${b.toString(8).padStart(3, '0')}`;
  }
  return `${out}"`;
}

function stringArray(name, items) {
  const body = items.map((s) => `    ${cppString(s)},\n`).join('');
  return `constexpr std::array<std::string_view, ${items.length}> ${name}{{\n${body}}};\n`;
}

export function generate({ dist, out, blobs, namespace }) {
  const distDir = resolve(dist);
  const blobDir = resolve(blobs);
  const symbolPrefix = `${namespace.replaceAll('::', '_')}_asset_blob_`;

  const files = listFiles(distDir)
    .map((full) => ({ full, path: `/${relative(distDir, full).split(sep).join('/')}` }))
    .sort((a, b) => Buffer.compare(Buffer.from(a.path), Buffer.from(b.path)));
  if (files.length === 0) throw new Error(`${distDir} holds no files`);

  rmSync(blobDir, { recursive: true, force: true });
  mkdirSync(blobDir, { recursive: true });

  // Files with the same bytes share one stored blob.
  const blobByDigest = new Map();
  const blobList = [];
  const assets = [];
  const scriptDigests = [];
  const pages = [];
  for (const { full, path } of files) {
    const bytes = readFileSync(full);
    const sha = createHash('sha256').update(bytes).digest('hex');
    let blob = blobByDigest.get(sha);
    if (blob === undefined) {
      const { stored, compressed } = storedForm(path, bytes);
      const file = join(blobDir, `${blobList.length}.${compressed ? 'br' : 'bin'}`);
      blob = { symbol: `${symbolPrefix}${blobList.length}`, file, stored, compressed };
      if (/["\\\n]/.test(blob.file)) throw new Error(`the build folder path cannot be embedded: ${blob.file}`);
      writeFileSync(blob.file, stored);
      blobByDigest.set(sha, blob);
      blobList.push({ ...blob, sha, storedSha: createHash('sha256').update(stored).digest('hex') });
    }
    assets.push({ path, mime: mimeType(path), blob, size: bytes.length });
    if (SCRIPT_EXTENSIONS.includes(extension(path))) scriptDigests.push(policyDigest(bytes));
    if (extension(path) === '.html') {
      pages.push({ path, digests: inlineScripts(bytes.toString('utf8')).map((s) => policyDigest(Buffer.from(s, 'utf8'))) });
    }
  }

  const asm = blobList
    .map(
      (b) => `    .globl ${b.symbol}
    .hidden ${b.symbol}
    .type ${b.symbol}, @object
    .balign 16
${b.symbol}:
    .incbin "${b.file}"
    .size ${b.symbol}, .-${b.symbol}
`,
    )
    .join('');
  const externs = blobList
    .map((b) => `// ${b.stored.length} bytes${b.compressed ? ' of Brotli data' : ''}, ` +
      `sha256 ${b.storedSha} (content ${b.sha})\n` +
      `extern "C" [[gnu::visibility("hidden")]] const std::uint8_t ${b.symbol}[];\n`)
    .join('');
  const table = assets
    .map((a) => `    {${cppString(a.path)}, ${cppString(a.mime)}, {${a.blob.symbol}, ${a.blob.stored.length}}, ` +
      `${a.size}, ${a.blob.compressed}},\n`)
    .join('');
  const pageArrays = pages.map((p, i) => stringArray(`kInlineScripts${i}`, p.digests)).join('');
  const pageTable = pages.map((p, i) => `    {${cppString(p.path)}, kInlineScripts${i}},\n`).join('');

  const source = `// Generated by apps/app/config/embed-assets.mjs from the web build. Do not edit.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app-config/assets.h"

asm(R"vtnasm(
    .pushsection .rodata.${symbolPrefix}data, "a", @progbits
${asm}    .popsection
)vtnasm");

${externs}
namespace ${namespace} {
namespace {

constexpr std::array<vtn::EmbeddedAsset, ${assets.length}> kAssets{{
${table}}};

${stringArray('kScriptDigests', scriptDigests)}
${pageArrays}
constexpr std::array<vtn::PageDigests, ${pages.length}> kPages{{
${pageTable}}};

}  // namespace

extern constinit const std::span<const vtn::EmbeddedAsset> EMBEDDED_ASSETS{kAssets};
extern constinit const vtn::AssetDigests EMBEDDED_ASSET_DIGESTS{kScriptDigests, kPages};

}  // namespace ${namespace}
`;
  mkdirSync(resolve(out, '..'), { recursive: true });
  writeFileSync(out, source);
  return { files: assets.length, blobs: blobList.length };
}

if (process.argv[1] !== undefined && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  try {
    generate(parseArgs(process.argv.slice(2)));
  } catch (err) {
    console.error(`embed-assets: ${err instanceof Error ? err.message : String(err)}`);
    process.exit(1);
  }
}
