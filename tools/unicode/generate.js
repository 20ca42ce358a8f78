#!/usr/bin/env node
// Writes the Unicode property, case and printability tables of libkelp from the Unicode
// Character Database 13.0.0 (the npm package @unicode/unicode-13.0.0). See tools/README.md.
'use strict';

const fs = require('fs');
const path = require('path');
const ucd = require('./ucd.js');

const ROOT = path.resolve(__dirname, '..', '..');
const MAX = 0x110000;

// ---- helpers ---------------------------------------------------------------------------------

// Sorted, merged [start, end) ranges of a code point list.
function toRanges(cps) {
  const sorted = Array.from(new Set(cps)).sort((a, b) => a - b);
  const out = [];
  for (const c of sorted) {
    if (out.length && out[out.length - 1][1] === c) out[out.length - 1][1] = c + 1;
    else out.push([c, c + 1]);
  }
  return out;
}

const hex = (n, w = 0) => '0x' + n.toString(16).toUpperCase().padStart(w, '0');

function arrayLines(items, perLine, fmt) {
  const lines = [];
  for (let i = 0; i < items.length; i += perLine) {
    lines.push('    ' + items.slice(i, i + perLine).map(fmt).join(', ') + ',');
  }
  return lines.join('\n');
}

// ---- skip search -----------------------------------------------------------------------------

// Alternating range lengths (outside, inside, outside, ...) with a run header after every length
// that does not fit a byte; that length becomes the last offset of its run, which the lookup never
// adds, so it is stored as 0.
function skipSearch(ranges) {
  const boundaries = [];
  for (const [a, b] of ranges) boundaries.push(a, b);
  const offsets = [];
  const headers = [];
  let prev = 0;
  let runStart = 0;
  const pushHeader = (endCp) => {
    if (endCp >= 1 << 21 || runStart >= 1 << 11) throw new Error('skip-search header overflow');
    headers.push(((runStart << 21) | endCp) >>> 0);
    runStart = offsets.length;
  };
  for (const b of boundaries) {
    const d = b - prev;
    if (d > 255) {
      offsets.push(0);
      pushHeader(b);
    } else {
      offsets.push(d);
    }
    prev = b;
  }
  // The final outside range reaches past U+10FFFF so that every character falls into a run.
  offsets.push(0);
  pushHeader(prev + MAX);
  return { headers, offsets };
}

// Straight transcription of the lookup, used to check the encoding against the source set.
function skipLookup(t, x) {
  const key = (h) => (h & 0x1fffff);
  let lo = 0, hi = t.headers.length, last = -1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const k = key(t.headers[mid]);
    if (k === x) { last = mid + 1; break; }
    if (k < x) lo = mid + 1; else hi = mid;
  }
  if (last < 0) last = lo;
  let idx = t.headers[last] >>> 21;
  const end = last + 1 < t.headers.length ? t.headers[last + 1] >>> 21 : t.offsets.length;
  const prev = last > 0 ? key(t.headers[last - 1]) : 0;
  const total = x - prev;
  let sum = 0;
  for (let n = end - idx - 1; n > 0; n--) {
    sum += t.offsets[idx];
    if (sum > total) break;
    idx++;
  }
  return (idx & 1) === 1;
}

// ---- bitset ----------------------------------------------------------------------------------

const MASK64 = (1n << 64n) - 1n;
const rotl = (w, r) => (r === 0 ? w : ((w << BigInt(r)) | (w >> BigInt(64 - r))) & MASK64);
const applyOp = (w, op) => {
  if (op & 64) w = ~w & MASK64;
  return op & 128 ? w >> BigInt(op & 63) : rotl(w, op & 63);
};

// Every operation byte that turns `from` into `to`, or -1.
function findOp(from, to) {
  for (const inv of [0, 64]) {
    for (let r = 0; r < 64; r++) if (applyOp(from, inv | r) === to) return inv | r;
    for (let r = 1; r < 64; r++) if (applyOp(from, inv | 128 | r) === to) return inv | 128 | r;
  }
  return -1;
}

function bitset(set) {
  let top = 0;
  for (const c of set) top = Math.max(top, c + 1);
  const blocks = Math.ceil(top / 1024);
  const words = [];
  for (let g = 0; g < blocks * 16; g++) {
    let w = 0n;
    for (let b = 0; b < 64; b++) if (set.has(g * 64 + b)) w |= 1n << BigInt(b);
    words.push(w);
  }
  // Unique words in order of first appearance.
  const unique = [];
  const seen = new Set();
  for (const w of words) if (!seen.has(w)) { seen.add(w); unique.push(w); }

  // Greedy cover: repeatedly make canonical the word that derives the most words still unplaced.
  const derives = unique.map((a) => unique.map((b) => (a === b ? -1 : findOp(a, b))));
  const placed = new Array(unique.length).fill(false);
  const canonical = [];
  const mapping = [];  // [unique index, canonical position, op]
  while (placed.some((p) => !p)) {
    let best = -1, bestCount = -1;
    for (let i = 0; i < unique.length; i++) {
      if (placed[i]) continue;
      let n = 0;
      for (let j = 0; j < unique.length; j++) if (!placed[j] && derives[i][j] >= 0) n++;
      if (n > bestCount) { best = i; bestCount = n; }
    }
    placed[best] = true;
    const pos = canonical.length;
    canonical.push(best);
    for (let j = 0; j < unique.length; j++) {
      if (!placed[j] && derives[best][j] >= 0) {
        placed[j] = true;
        mapping.push([j, pos, derives[best][j]]);
      }
    }
  }
  if (canonical.length + mapping.length > 256) throw new Error('bitset index overflow');
  const wordIndex = new Map();
  canonical.forEach((u, k) => wordIndex.set(unique[u], k));
  mapping.forEach(([u], k) => wordIndex.set(unique[u], canonical.length + k));

  const chunks = [];
  const chunkKey = new Map();
  const chunkMap = [];
  for (let blk = 0; blk < blocks; blk++) {
    const chunk = words.slice(blk * 16, blk * 16 + 16).map((w) => wordIndex.get(w));
    const key = chunk.join(',');
    if (!chunkKey.has(key)) { chunkKey.set(key, chunks.length); chunks.push(chunk); }
    chunkMap.push(chunkKey.get(key));
  }
  if (chunks.length > 256) throw new Error('bitset chunk overflow');
  return {
    chunkMap,
    chunks,
    canonical: canonical.map((u) => unique[u]),
    mapping: mapping.map(([, pos, op]) => [pos, op]),
  };
}

function bitsetLookup(t, x) {
  if (x >= t.chunkMap.length * 1024) return false;
  const group = Math.floor(x / 64);
  const idx = t.chunks[t.chunkMap[group >> 4]][group & 15];
  let w;
  if (idx < t.canonical.length) w = t.canonical[idx];
  else {
    const [real, op] = t.mapping[idx - t.canonical.length];
    w = applyOp(t.canonical[real], op);
  }
  return ((w >> BigInt(x % 64)) & 1n) === 1n;
}

// ---- direct tables -------------------------------------------------------------------------

// Exact bitmap of a set below U+10000 in two levels: one index byte per 64 code points names a
// unique 64-bit word. It answers the common case in two loads; the skip-search tables stay the
// definition and answer from U+10000 on.
function bmpBitmap(set) {
  const index = [];
  const words = [];
  const seen = new Map();
  for (let g = 0; g < 0x10000 / 64; g++) {
    let w = 0n;
    for (let b = 0; b < 64; b++) if (set.has(g * 64 + b)) w |= 1n << BigInt(b);
    if (!seen.has(w)) { seen.set(w, words.length); words.push(w); }
    index.push(seen.get(w));
  }
  if (words.length > 256) throw new Error('BMP bitmap word overflow');
  return { index, words };
}

const bmpLookup = (t, x) => ((t.words[t.index[x >> 6]] >> BigInt(x & 63)) & 1n) === 1n;

// Signed deltas of the single-character mappings of a case table, in two levels of 64 code
// points up to the last key. Index 0 is the delta 0; CASE_MULTI marks the keys whose mapping has
// more than one character, which the lookup takes from the case table itself.
const CASE_MULTI = 255;
function caseDeltas(table) {
  const byKey = new Map(table);
  const limit = (Math.floor(table[table.length - 1][0] / 64) + 1) * 64;
  const deltas = [0];
  const deltaIndex = new Map([[0, 0]]);
  const blocks = [];
  const blockKey = new Map();
  const stage1 = [];
  for (let b = 0; b < limit / 64; b++) {
    const block = [];
    for (let i = 0; i < 64; i++) {
      const c = b * 64 + i;
      const seq = byKey.get(c);
      if (seq && seq.length > 1) { block.push(CASE_MULTI); continue; }
      const d = seq ? seq[0] - c : 0;
      if (!deltaIndex.has(d)) { deltaIndex.set(d, deltas.length); deltas.push(d); }
      block.push(deltaIndex.get(d));
    }
    const key = block.join(',');
    if (!blockKey.has(key)) { blockKey.set(key, blocks.length); blocks.push(block); }
    stage1.push(blockKey.get(key));
  }
  if (deltas.length >= CASE_MULTI || blocks.length > 256) throw new Error('case delta table overflow');
  return { stage1, blocks, deltas };
}

// Straight transcription of the binary search of the case table: the mapping padded with zeros.
function caseLookup(table, c) {
  let base = 0, width = table.length;
  while (width > 1) {
    const half = width >> 1;
    if (table[base + half][0] <= c) base += half;
    width -= half;
  }
  return table[base][0] === c ? [...table[base][1], 0, 0].slice(0, 3) : [c, 0, 0];
}

function deltaLookup(t, table, c) {
  if (c >= t.stage1.length * 64) return [c, 0, 0];
  const k = t.blocks[t.stage1[c >> 6]][c & 63];
  return k === CASE_MULTI ? caseLookup(table, c) : [c + t.deltas[k], 0, 0];
}

// ---- printable -------------------------------------------------------------------------------

function compressSingletons(cps) {
  const uppers = [];
  const lowers = [];
  for (const c of cps) {
    const up = c >> 8;
    const last = uppers[uppers.length - 1];
    if (last && last[0] === up && last[1] < 255) last[1]++;
    else uppers.push([up, 1]);
    lowers.push(c & 0xff);
  }
  return { uppers, lowers };
}

// Pairs (printable length, non-printable length) with one- or two-byte lengths.
function compressNormal(ranges) {
  const out = [];
  const len = (n) => {
    if (n >= 0x8000) throw new Error('normal length overflow');
    if (n > 0x7f) out.push(0x80 | (n >> 8), n & 0xff);
    else out.push(n);
  };
  let prevEnd = 0;
  for (const [a, b] of ranges) {
    len(a - prevEnd);
    len(b - a);
    prevEnd = b;
  }
  return out;
}

function printableCheck(x, t) {
  const hi = x >> 8, lo = x & 0xff;
  let start = 0;
  for (const [up, n] of t.uppers) {
    const end = start + n;
    if (up === hi) {
      for (let i = start; i < end; i++) if (t.lowers[i] === lo) return false;
    } else if (up > hi) break;
    start = end;
  }
  let v = x, printable = true, i = 0;
  while (i < t.normal.length) {
    let n = t.normal[i++];
    if (n & 0x80) n = ((n & 0x7f) << 8) | t.normal[i++];
    v -= n;
    if (v < 0) break;
    printable = !printable;
  }
  return printable;
}

function printableTables(nonPrintable) {
  const s0 = [], s1 = [], n0 = [], n1 = [], extra = [];
  for (const [a, b] of toRanges(nonPrintable)) {
    if (a >= 0x20000) extra.push([a, b]);
    else if (b - a <= 2) {
      for (let c = a; c < b; c++) (c >= 0x10000 ? s1 : s0).push(c & 0xffff);
    } else if (a >= 0x10000) n1.push([a - 0x10000, b - 0x10000]);
    else {
      if (b > 0x10000) throw new Error('non-printable run crosses plane 0');
      n0.push([a, b]);
    }
  }
  return {
    plane0: { ...compressSingletons(s0), normal: compressNormal(n0) },
    plane1: { ...compressSingletons(s1), normal: compressNormal(n1) },
    extra,
  };
}

// ---- case tables -----------------------------------------------------------------------------

function caseTable(simple, special) {
  const table = new Map();
  for (const [c, m] of simple) if (m !== c) table.set(c, [m]);
  for (const [c, seq] of special) {
    if (seq.length === 1 && seq[0] === c) continue;
    table.set(c, seq);
  }
  return [...table.entries()].sort((a, b) => a[0] - b[0]);
}

// ---- output ----------------------------------------------------------------------------------

const HEADER = (what) => `// Generated by tools/unicode/generate.js from the Unicode Character Database ${ucd.VERSION}.
// Do not edit: change the generator and rerun it (see tools/README.md). ${what}
`;

function emitSkip(name, t, bmp) {
  return `namespace ${name} {
static constexpr u32 SHORT_OFFSET_RUNS[${t.headers.length}] = {
${arrayLines(t.headers, 6, (h) => hex(h, 8))}
};
static constexpr u8 OFFSETS[${t.offsets.length}] = {
${arrayLines(t.offsets, 16, String)}
};
static constexpr u8 BMP_INDEX[${bmp.index.length}] = {
${arrayLines(bmp.index, 16, String)}
};
static constexpr u64 BMP_WORDS[${bmp.words.length}] = {
${arrayLines(bmp.words, 3, (w) => '0x' + w.toString(16).padStart(16, '0'))}
};
bool search(char_t c) { return detail::skip_search(static_cast<u32>(c), SHORT_OFFSET_RUNS, OFFSETS); }
bool lookup(char_t c) {
    u32 x = static_cast<u32>(c);
    if (x < 0x10000) return detail::bmp_search(x, BMP_INDEX, BMP_WORDS);
    return detail::skip_search(x, SHORT_OFFSET_RUNS, OFFSETS);
}
}  // namespace ${name}
`;
}

function emitBitset(name, t) {
  return `namespace ${name} {
static constexpr u8 BITSET_CHUNKS_MAP[${t.chunkMap.length}] = {
${arrayLines(t.chunkMap, 16, String)}
};
static constexpr u8 BITSET_INDEX_CHUNKS[${t.chunks.length}][16] = {
${t.chunks.map((c) => '    {' + c.join(', ') + '},').join('\n')}
};
static constexpr u64 BITSET_CANONICAL[${t.canonical.length}] = {
${arrayLines(t.canonical, 3, (w) => '0x' + w.toString(16).padStart(16, '0'))}
};
static constexpr u8 BITSET_MAPPING[${t.mapping.length}][2] = {
${arrayLines(t.mapping, 6, ([a, b]) => `{${a}, ${b}}`)}
};
bool lookup(char_t c) {
    return detail::bitset_search(static_cast<u32>(c), BITSET_CHUNKS_MAP, BITSET_INDEX_CHUNKS, BITSET_CANONICAL,
                                 BITSET_MAPPING);
}
}  // namespace ${name}
`;
}

function emitCase(name, table) {
  const entry = ([c, seq]) => {
    const s = [...seq, 0, 0].slice(0, 3);
    return `{${hex(c)}, {${s.map((v) => hex(v)).join(', ')}}}`;
  };
  return `static constexpr detail::CaseEntry ${name}[${table.length}] = {
${arrayLines(table, 3, entry)}
};
`;
}

function emitDeltas(prefix, t) {
  return `static constexpr u8 ${prefix}_STAGE1[${t.stage1.length}] = {
${arrayLines(t.stage1, 16, String)}
};
static constexpr u8 ${prefix}_BLOCKS[${t.blocks.length}][64] = {
${t.blocks.map((b) => '    {' + b.join(', ') + '},').join('\n')}
};
static constexpr i32 ${prefix}_DELTAS[${t.deltas.length}] = {
${arrayLines(t.deltas, 10, String)}
};
`;
}

function emitPrintable(t) {
  const plane = (suffix, p) => `static constexpr u8 SINGLETONS${suffix}U[${p.uppers.length * 2}] = {
${arrayLines(p.uppers, 8, ([u, n]) => `${hex(u, 2)}, ${n}`)}
};
static constexpr u8 SINGLETONS${suffix}L[${p.lowers.length}] = {
${arrayLines(p.lowers, 12, (v) => hex(v, 2))}
};
static constexpr u8 NORMAL${suffix}[${p.normal.length}] = {
${arrayLines(p.normal, 12, (v) => hex(v, 2))}
};
`;
  const extra = t.extra.map(([a, b]) => `    if (x >= ${hex(a)} && x < ${hex(b)}) return false;`).join('\n');
  return `${HEADER('Printable characters.')}#include "core/src/unicode/printable.h"
#include "core/src/unicode/search.h"

namespace kelp::core::unicode::printable {

namespace {
${plane('0', t.plane0)}
${plane('1', t.plane1)}
}  // namespace

bool is_printable(char_t c) {
    u32 x = static_cast<u32>(c);
    if (x < 0x10000) return detail::check(static_cast<u16>(x), SINGLETONS0U, SINGLETONS0L, NORMAL0);
    if (x < 0x20000) return detail::check(static_cast<u16>(x), SINGLETONS1U, SINGLETONS1L, NORMAL1);
${extra}
    return true;
}

}  // namespace kelp::core::unicode::printable
`;
}

function main() {
  const props = {
    alphabetic: ucd.binary('Alphabetic'),
    case_ignorable: ucd.binary('Case_Ignorable'),
    cased: ucd.binary('Cased'),
    grapheme_extend: ucd.binary('Grapheme_Extend'),
    n: [...ucd.category('Decimal_Number'), ...ucd.category('Letter_Number'), ...ucd.category('Other_Number')],
    white_space: ucd.binary('White_Space'),
  };
  const sizes = [];
  let body = '';
  for (const [name, cps] of Object.entries(props)) {
    const t = skipSearch(toRanges(cps));
    const set = new Set(cps);
    const bmp = bmpBitmap(set);
    for (let x = 0; x < MAX; x++) {
      const want = skipLookup(t, x);
      if (want !== set.has(x)) throw new Error(`${name}: wrong answer for ${hex(x)}`);
      if (x < 0x10000 && bmpLookup(bmp, x) !== want) throw new Error(`${name}: BMP table disagrees at ${hex(x)}`);
    }
    sizes.push(`${name}: ${t.headers.length} headers, ${t.offsets.length} offsets; BMP words ${bmp.words.length}`);
    body += emitSkip(name, t, bmp) + '\n';
  }
  for (const name of ['lowercase', 'uppercase']) {
    const set = new Set(ucd.binary(name === 'lowercase' ? 'Lowercase' : 'Uppercase'));
    const t = bitset(set);
    for (let x = 0; x < MAX; x++) {
      if (bitsetLookup(t, x) !== set.has(x)) throw new Error(`${name}: wrong answer for ${hex(x)}`);
    }
    sizes.push(`${name}: chunk map ${t.chunkMap.length}, index chunks ${t.chunks.length}, ` +
               `canonical ${t.canonical.length}, mappings ${t.mapping.length}`);
    body += emitBitset(name, t) + '\n';
  }
  const lower = caseTable(ucd.simpleCase('Lowercase'), ucd.specialCase('Lowercase'));
  const upper = caseTable(ucd.simpleCase('Uppercase'), ucd.specialCase('Uppercase'));
  const deltas = {};
  for (const [kind, table] of [['lower', lower], ['upper', upper]]) {
    const t = caseDeltas(table);
    const byKey = new Map(table);
    for (let x = 0; x < MAX; x++) {
      const want = caseLookup(table, x);
      const seq = byKey.get(x);
      if (want.join() !== (seq ? [...seq, 0, 0].slice(0, 3) : [x, 0, 0]).join()) {
        throw new Error(`to_${kind}: wrong answer for ${hex(x)}`);
      }
      if (deltaLookup(t, table, x).join() !== want.join()) throw new Error(`to_${kind}: deltas disagree at ${hex(x)}`);
    }
    deltas[kind] = t;
    sizes.push(`to_${kind}: ${table.length} entries (${table.filter((e) => e[1].length > 1).length} multi); ` +
               `deltas ${t.deltas.length}, blocks ${t.blocks.length}, stage 1 ${t.stage1.length}`);
  }

  const dataCpp = `${HEADER('Property and case tables.')}#include "core/src/unicode/search.h"
#include "core/src/unicode/unicode_data.h"

namespace kelp::core::unicode::unicode_data {

${body}namespace conversions {
namespace {
${emitCase('LOWERCASE_TABLE', lower)}
${emitCase('UPPERCASE_TABLE', upper)}
${emitDeltas('LOWER', deltas.lower)}
${emitDeltas('UPPER', deltas.upper)}}  // namespace

CaseMapping search_lower(char_t c) { return detail::case_search(c, LOWERCASE_TABLE); }
CaseMapping search_upper(char_t c) { return detail::case_search(c, UPPERCASE_TABLE); }
CaseMapping to_lower(char_t c) {
    return detail::delta_map(c, LOWER_STAGE1, LOWER_BLOCKS, LOWER_DELTAS, LOWERCASE_TABLE);
}
CaseMapping to_upper(char_t c) {
    return detail::delta_map(c, UPPER_STAGE1, UPPER_BLOCKS, UPPER_DELTAS, UPPERCASE_TABLE);
}
}  // namespace conversions

}  // namespace kelp::core::unicode::unicode_data
`;

  const np = ucd.nonPrintable();
  const pt = printableTables(np);
  const npSet = new Set(np);
  for (let x = 0; x < 0x20000; x++) {
    const got = printableCheck(x & 0xffff, x < 0x10000 ? pt.plane0 : pt.plane1);
    if (got === npSet.has(x)) throw new Error(`printable: wrong answer for ${hex(x)}`);
  }
  for (const [k, p] of [['plane 0', pt.plane0], ['plane 1', pt.plane1]]) {
    sizes.push(`printable ${k}: ${p.uppers.length} uppers, ${p.lowers.length} lowers, ${p.normal.length} normal`);
  }
  sizes.push(`printable from U+20000: ${pt.extra.map(([a, b]) => `${hex(a)}..${hex(b - 1)}`).join(' ')}`);

  const out = path.join(ROOT, 'library', 'core', 'src', 'unicode');
  fs.writeFileSync(path.join(out, 'unicode_data.cpp'), dataCpp);
  fs.writeFileSync(path.join(out, 'printable.cpp'), emitPrintable(pt));
  console.log(sizes.join('\n'));
}

main();
