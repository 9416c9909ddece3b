#!/usr/bin/env node
// Draws the Sarn Time mark and renders every brand file under web/public/brand/.
//
// The mark is a quiet dial: a ring, two hands at a little past ten to twelve,
// and a small sun beside it. Everything is drawn here as SVG; the PNG sizes
// are rendered with rsvg-convert (Debian package librsvg2-bin) and the two
// .ico files are packed from those PNGs. The output is committed, so a build
// never needs this script; run it again only when the drawing changes:
//   node scripts/brand-icons.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..');
const out = join(repo, 'web/public/brand');

const colours = {
  ink: '#173836',
  teal: '#2e7a70',
  tealLight: '#7cc2b6',
  paper: '#f6f3ec',
  sun: '#e0a24a',
};

// The mark on a 64-unit square. Ring centre (30, 36), radius 20; sun at (50, 13).
// `bold` thickens the strokes for the smallest pixel sizes.
function markShapes({ ring, hands, sun, bold = false }) {
  return [
    `<circle cx="30" cy="36" r="20" fill="none" stroke="${ring}" stroke-width="${bold ? 7 : 5}"/>`,
    `<path d="M30 36V23M30 36l9 6" fill="none" stroke="${hands}" stroke-width="${bold ? 6.5 : 4.5}" stroke-linecap="round" stroke-linejoin="round"/>`,
    `<circle cx="50" cy="13" r="${bold ? 7.5 : 6}" fill="${sun}"/>`,
  ].join('');
}

const svg = (body, viewBox = '0 0 64 64') =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}">${body}</svg>\n`;

// Mark for light backgrounds, and for dark ones.
const markLight = svg(markShapes({ ring: colours.teal, hands: colours.ink, sun: colours.sun }));
const markDark = svg(markShapes({ ring: colours.tealLight, hands: colours.paper, sun: colours.sun }));

// The application tile: a rounded square in deep teal with the mark in paper.
const tileMark = markShapes({ ring: colours.paper, hands: colours.paper, sun: colours.sun });
const tileOf = (mark) =>
  svg(`<rect width="64" height="64" rx="14" fill="${colours.ink}"/><g transform="translate(5.5 3.5) scale(0.84)">${mark}</g>`);
const tile = tileOf(tileMark);
const smallTile = tileOf(markShapes({ ring: colours.paper, hands: colours.paper, sun: colours.sun, bold: true }));
// Full-bleed square for platforms that round the corners themselves (touch icon).
const square = svg(`<rect width="64" height="64" fill="${colours.ink}"/><g transform="translate(5.5 3.5) scale(0.84)">${tileMark}</g>`);
// Maskable: full bleed, mark kept inside the central safe circle (40 % radius).
const maskable = svg(`<rect width="64" height="64" fill="${colours.ink}"/><g transform="translate(13.5 12.5) scale(0.6)">${tileMark}</g>`);

/** Packs PNG images into one .ico file (PNG-compressed entries). */
function ico(images) {
  const header = Buffer.alloc(6);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  const entries = [];
  let offset = 6 + 16 * images.length;
  for (const { size, png } of images) {
    const entry = Buffer.alloc(16);
    entry.writeUInt8(size >= 256 ? 0 : size, 0);
    entry.writeUInt8(size >= 256 ? 0 : size, 1);
    entry.writeUInt8(0, 2);
    entry.writeUInt8(0, 3);
    entry.writeUInt16LE(1, 4);
    entry.writeUInt16LE(32, 6);
    entry.writeUInt32LE(png.length, 8);
    entry.writeUInt32LE(offset, 12);
    offset += png.length;
    entries.push(entry);
  }
  return Buffer.concat([header, ...entries, ...images.map((i) => i.png)]);
}

const work = mkdtempSync(join(tmpdir(), 'sarn-brand-'));
try {
  mkdirSync(out, { recursive: true });
  const render = (source, size) => {
    const input = join(work, 'in.svg');
    const output = join(work, `out-${size}.png`);
    writeFileSync(input, source);
    execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', output, input]);
    return readFileSync(output);
  };

  writeFileSync(join(out, 'mark.svg'), markLight);
  writeFileSync(join(out, 'mark-dark.svg'), markDark);

  const tiles = new Map();
  for (const size of [16, 24, 32, 48, 64, 128, 256, 512, 1024]) {
    tiles.set(size, render(size <= 32 ? smallTile : tile, size));
  }
  for (const size of [16, 32, 64, 128, 256, 512, 1024]) {
    writeFileSync(join(out, `icon-${size}.png`), tiles.get(size));
  }
  writeFileSync(join(out, 'apple-touch-icon.png'), render(square, 180));
  writeFileSync(join(out, 'maskable-icon.png'), render(maskable, 512));
  writeFileSync(join(out, 'favicon.ico'), ico([16, 32, 48].map((size) => ({ size, png: tiles.get(size) }))));
  writeFileSync(
    join(out, 'app-icon.ico'),
    ico([16, 24, 32, 48, 64, 128, 256].map((size) => ({ size, png: tiles.get(size) }))),
  );
  console.log(`brand files written to ${out}`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
