// Prints CSL-JSON items one line each, tab-separated, for the host tests to
// compare: id, type, year, title, container, page, authors, editors, note,
// genre. Names are "family/given/suffix" or "=literal", joined by "; ".
//   node csl-lines.js ITEMS.json
'use strict';
const fs = require('fs');

function name(n) {
  if (n.literal !== undefined) return '=' + n.literal;
  return [n.family, n.given, n.suffix].filter((p) => p !== undefined).join('/');
}

function year(date) {
  if (!date) return '';
  if (date.literal !== undefined) return '=' + date.literal;
  const parts = date['date-parts'] || [];
  return parts.map((p) => String(p[0])).join('/');
}

function line(item, id) {
  const names = (list) => (list || []).map(name).join('; ');
  return [id, item.type, year(item.issued), item.title, item['container-title'], item.page,
    names(item.author), names(item.editor), item.note, item.genre].map((f) => f === undefined ? '' : f).join('\t');
}

function print(items, withIds) {
  for (const item of items) console.log(line(item, withIds ? item.id : '-'));
}

module.exports = { print };
if (require.main === module) print(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')), true);
