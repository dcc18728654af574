// Renders a CSL-JSON file as a plain-text bibliography with citeproc-js:
//   node render.js ITEMS.json
// prints the number of items, then one line per rendered entry.
'use strict';
const fs = require('fs');
const path = require('path');
const CSL = require('citeproc');

const items = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const byId = new Map(items.map((item) => [item.id, item]));
const style = fs.readFileSync(path.join(__dirname, 'plain-list.csl'), 'utf8');
const locale = fs.readFileSync(path.join(__dirname, 'locale-en-US.xml'), 'utf8');

const engine = new CSL.Engine({
  retrieveLocale: () => locale,
  retrieveItem: (id) => byId.get(id),
}, style);
engine.setOutputFormat('text');
engine.updateItems(items.map((item) => item.id));
const [meta, entries] = engine.makeBibliography();
if (meta.bibliography_errors.length > 0) {
  console.error(JSON.stringify(meta.bibliography_errors));
  process.exit(1);
}
console.log(items.length);
for (const entry of entries) console.log(entry.trim());
