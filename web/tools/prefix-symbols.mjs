// prefix-symbols.mjs PREFIX IN.o OUT.o
//
// Gives every symbol that a WebAssembly object file defines for the rest of
// the program (all but its local ones) the prefix, and its COMDAT groups too:
// what -fvisibility=hidden and a version script do for a native plug-in, so
// that two plug-ins with the same exports and the same contract code link
// into one program side by side. References within the object follow by
// symbol index; symbols it only uses (libc, the platform layer) keep their
// names. The object is first linked with `emcc -r` from the plug-in's own
// objects, so that all its internal references meet in one file.
import { readFileSync, writeFileSync } from 'node:fs';

const SymbolTable = 8;
const ComdatInfo = 7;
const Kind = { Function: 0, Data: 1, Global: 2, Section: 3, Tag: 4, Table: 5 };
const Flag = { Local: 0x02, Undefined: 0x10, ExplicitName: 0x40 };

class Reader {
  constructor(bytes, at = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = at;
    this.end = end;
  }
  byte() {
    if (this.at >= this.end) throw new Error('truncated object file');
    return this.bytes[this.at++];
  }
  uleb() {
    let value = 0, shift = 0, b;
    do {
      b = this.byte();
      value += (b & 0x7f) * 2 ** shift;
      shift += 7;
    } while (b & 0x80);
    return value;
  }
  name() {
    const length = this.uleb();
    if (this.at + length > this.end) throw new Error('truncated name');
    const text = Buffer.from(this.bytes.subarray(this.at, this.at + length)).toString('utf8');
    this.at += length;
    return text;
  }
}

class Writer {
  constructor() { this.parts = []; }
  byte(b) { this.parts.push(Buffer.from([b])); }
  uleb(value) {
    const out = [];
    do {
      let b = value % 128;
      value = Math.floor(value / 128);
      if (value > 0) b |= 0x80;
      out.push(b);
    } while (value > 0);
    this.parts.push(Buffer.from(out));
  }
  name(text) {
    const bytes = Buffer.from(text, 'utf8');
    this.uleb(bytes.length);
    this.parts.push(bytes);
  }
  raw(bytes) { this.parts.push(Buffer.from(bytes)); }
  bytes() { return Buffer.concat(this.parts); }
}

function renameSymbols(r, w, prefix, renamed) {
  const count = r.uleb();
  w.uleb(count);
  for (let i = 0; i < count; ++i) {
    const kind = r.byte();
    const flags = r.uleb();
    w.byte(kind);
    w.uleb(flags);
    const defined = !(flags & Flag.Undefined);
    const rename = (name) => {
      if (!defined || flags & Flag.Local) return name;
      renamed.push(name);
      return prefix + name;
    };
    if (kind === Kind.Data) {
      w.name(rename(r.name()));
      if (defined) for (let k = 0; k < 3; ++k) w.uleb(r.uleb());  // segment, offset, size
    } else if (kind === Kind.Section) {
      w.uleb(r.uleb());
    } else {
      w.uleb(r.uleb());  // the function's, global's, tag's or table's index
      if (defined || flags & Flag.ExplicitName) w.name(rename(r.name()));
    }
  }
}

function renameComdats(r, w, prefix) {
  const count = r.uleb();
  w.uleb(count);
  for (let i = 0; i < count; ++i) {
    w.name(prefix + r.name());
    w.uleb(r.uleb());  // flags
    const entries = r.uleb();
    w.uleb(entries);
    for (let k = 0; k < entries; ++k) {
      w.byte(r.byte());
      w.uleb(r.uleb());
    }
  }
}

function rewriteLinking(payload, prefix, renamed) {
  const r = new Reader(payload);
  const w = new Writer();
  w.uleb(r.uleb());  // version
  while (r.at < r.end) {
    const type = r.byte();
    const size = r.uleb();
    const sub = new Reader(payload, r.at, r.at + size);
    r.at += size;
    let body;
    if (type === SymbolTable || type === ComdatInfo) {
      const out = new Writer();
      if (type === SymbolTable) renameSymbols(sub, out, prefix, renamed);
      else renameComdats(sub, out, prefix);
      if (sub.at !== sub.end) throw new Error(`unread bytes in linking subsection ${type}`);
      body = out.bytes();
    } else {
      body = payload.subarray(sub.at, sub.end);
    }
    w.byte(type);
    w.uleb(body.length);
    w.raw(body);
  }
  return w.bytes();
}

function main([prefix, input, output]) {
  if (!prefix || !input || !output) {
    console.error('usage: prefix-symbols.mjs PREFIX IN.o OUT.o');
    process.exit(2);
  }
  const bytes = readFileSync(input);
  if (bytes.readUInt32LE(0) !== 0x6d736100) throw new Error(`${input} is no WebAssembly file`);
  const r = new Reader(bytes, 8);
  const w = new Writer();
  w.raw(bytes.subarray(0, 8));
  const renamed = [];
  let linked = false;
  while (r.at < r.end) {
    const id = r.byte();
    const size = r.uleb();
    const start = r.at;
    r.at += size;
    const section = new Reader(bytes, start, start + size);
    if (id === 0 && section.name() === 'linking') {
      const body = new Writer();
      body.name('linking');
      body.raw(rewriteLinking(bytes.subarray(section.at, section.end), prefix, renamed));
      const payload = body.bytes();
      w.byte(0);
      w.uleb(payload.length);
      w.raw(payload);
      linked = true;
    } else {
      w.byte(id);
      w.uleb(size);
      w.raw(bytes.subarray(start, start + size));
    }
  }
  if (!linked) throw new Error(`${input} is no relocatable object (it has no linking section)`);
  writeFileSync(output, w.bytes());
}

main(process.argv.slice(2));
