// Reads a RIS file with one of two RIS readers that are not ours and prints
// what it made of each reference as csl-lines.js does (ids are the reader's
// own and left out):
//   node read-ris.js citation-js|astrocite FILE.ris
'use strict';
const fs = require('fs');
const { print } = require('./csl-lines.js');

const [reader, file] = process.argv.slice(2);
const text = fs.readFileSync(file, 'utf8');
let items;
if (reader === 'citation-js') {
  const { Cite } = require('@citation-js/core');
  require('@citation-js/plugin-ris');
  items = new Cite(text, { forceType: '@ris/file' }).data;
} else if (reader === 'astrocite') {
  items = require('astrocite-ris').parse(text);
} else {
  console.error('usage: node read-ris.js citation-js|astrocite FILE.ris');
  process.exit(2);
}
console.log(items.length);
print(items, false);
