// Access to the Unicode Character Database as published in the npm package
// @unicode/unicode-13.0.0: code point lists per property and the case mappings.
'use strict';

const PKG = '@unicode/unicode-13.0.0';
const VERSION = '13.0.0';

const load = (p) => require(`${PKG}/${p}/code-points.js`);

module.exports = {
  VERSION,
  // Code points with a binary property (Alphabetic, White_Space, ...).
  binary: (name) => load(`Binary_Property/${name}`),
  // Code points of a general category (Decimal_Number, Control, ...).
  category: (name) => load(`General_Category/${name}`),
  // Map from code point to its single-character mapping (Lowercase, Uppercase).
  simpleCase: (kind) => load(`Simple_Case_Mapping/${kind}`),
  // Map from code point to the unconditional full mapping of SpecialCasing.txt.
  specialCase: (kind) => load(`Special_Casing/${kind}`),
  // Unassigned, control, format, surrogate, private-use and separator characters but U+0020:
  // what debug output escapes.
  nonPrintable: () => {
    const cats = ['Control', 'Format', 'Surrogate', 'Private_Use', 'Unassigned', 'Line_Separator',
                  'Paragraph_Separator', 'Space_Separator'];
    return cats.flatMap((c) => load(`General_Category/${c}`)).filter((c) => c !== 0x20);
  },
};
