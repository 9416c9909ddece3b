/// <reference types="vitest/config" />
import { createReadStream, existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join, resolve } from 'node:path';
import { defineConfig, type Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

const repo = dirname(fileURLToPath(import.meta.url));
const policyFile = join(repo, 'host/content-security-policy.txt');
const coreModule = resolve(repo, process.env.SARN_CORE_MODULE ?? 'build/wasm/out/sarn-core.mjs');
// The module's WebAssembly beside it.
const coreWasm = coreModule.replace(/\.mjs$/, '.wasm');

/** Font files published under /fonts/, taken from their npm packages at build time. */
const fonts: Record<string, string> = {
  'inter-latin-wght-normal.woff2': '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2',
  'inter-latin-ext-wght-normal.woff2': '@fontsource-variable/inter/files/inter-latin-ext-wght-normal.woff2',
  'montserrat-latin-wght-normal.woff2':
    '@fontsource-variable/montserrat/files/montserrat-latin-wght-normal.woff2',
  'montserrat-latin-ext-wght-normal.woff2':
    '@fontsource-variable/montserrat/files/montserrat-latin-ext-wght-normal.woff2',
  'Inter-LICENSE.txt': '@fontsource-variable/inter/LICENSE',
  'Montserrat-LICENSE.txt': '@fontsource-variable/montserrat/LICENSE',
};
const fontSource = (name: string) => join(repo, 'node_modules', fonts[name] ?? '');

const policyMarker = /[ \t]*<meta http-equiv="Content-Security-Policy" content="%SARN_CONTENT_SECURITY_POLICY%" \/>\n?/;

/**
 * Fills the page's policy meta element, letter for letter, from the one
 * policy file the host also serves. The dev server drops the element: its
 * client injects inline scripts and styles the policy would block.
 */
function contentSecurityPolicy(): Plugin {
  let building = false;
  return {
    name: 'sarn-content-security-policy',
    configResolved(config) {
      building = config.command === 'build';
    },
    transformIndexHtml: {
      order: 'pre',
      handler(html) {
        if (!policyMarker.test(html)) throw new Error('index.html lost its policy meta element.');
        if (!building) return html.replace(policyMarker, '');
        const policy = readFileSync(policyFile, 'utf8').trim();
        if (/["<>&]/.test(policy)) throw new Error('The policy holds characters that need escaping.');
        return html.replace(
          policyMarker,
          `    <meta http-equiv="Content-Security-Policy" content="${policy}" />\n`,
        );
      },
    },
  };
}

/** Serves the font files in dev and writes them to dist/fonts/ in a build. */
function fontFiles(): Plugin {
  return {
    name: 'sarn-font-files',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const match = /^\/fonts\/([^/?#]+)/.exec(req.url ?? '');
        const name = match?.[1];
        if (!name || !Object.hasOwn(fonts, name)) return next();
        res.setHeader('Content-Type', name.endsWith('.woff2') ? 'font/woff2' : 'text/plain; charset=utf-8');
        createReadStream(fontSource(name)).pipe(res);
      });
    },
    generateBundle() {
      for (const name of Object.keys(fonts)) {
        this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source: readFileSync(fontSource(name)) });
      }
    },
  };
}

export default defineConfig(({ command }) => {
  if (command === 'build' && !(existsSync(coreModule) && existsSync(coreWasm))) {
    throw new Error(
      `The WebAssembly core is missing at ${coreModule} (or ${coreWasm}). Build it first: ` +
        'NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/wasm && ' +
        'NODE_PATH=/usr/share/nodejs cmake --build build/wasm -j2',
    );
  }
  return {
    root: join(repo, 'web'),
    publicDir: join(repo, 'web/public'),
    plugins: [
      svelte({
        configFile: join(repo, 'svelte.config.js'),
        // Unit tests compile components for the client too (see ssr below).
        dynamicCompileOptions: () => (process.env.VITEST ? { generate: 'client' } : undefined),
      }),
      contentSecurityPolicy(),
      fontFiles(),
    ],
    resolve: {
      // "?url" follows the WebAssembly's name, so it is matched up to there.
      alias: [
        { find: '@sarn/core-module', replacement: coreModule },
        { find: /^@sarn\/core-wasm(?=\?|$)/, replacement: coreWasm },
      ],
    },
    // Unit tests run Svelte's client runtime, so that state, derived values
    // and effects behave as they do on the page.
    ...(process.env.VITEST ? { ssr: { resolve: { conditions: ['browser'], externalConditions: ['browser'] } } } : {}),
    build: {
      outDir: join(repo, 'dist'),
      emptyOutDir: true,
      assetsDir: 'assets',
      // Fonts are referenced by their fixed /fonts/ paths, never inlined.
      assetsInlineLimit: 0,
      modulePreload: { polyfill: false },
      // The font files are written to /fonts/ by the plugin above; the
      // stylesheet's references to them stay as they are.
      rolldownOptions: { external: [/^\/fonts\//] },
      target: 'es2022',
    },
    server: {
      port: 5173,
      strictPort: true,
      fs: { allow: [repo] },
    },
    test: {
      include: ['**/*.test.ts'],
      environment: 'node',
    },
  };
});
