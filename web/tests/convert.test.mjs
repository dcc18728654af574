// The page converts every input to the very bytes the native refimport
// writes, in every format and under each filter's options; the download has
// the right name and type; it works from a folder opened from the disk and
// through a drop; a large file converts in blocks, with progress.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { basename, join } from 'node:path';
import { mkdtempSync, rmSync, statSync, writeFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { spawnSync } from 'node:child_process';
import { PageDir, PageUnderTest, example, fixture, haveBuilds, launchBrowser, native } from './support.mjs';

const Inputs = [example('catalysis.CA'), example('mesoporous.TRN'), example('polymers.isi'), example('zeolites.isi'),
  fixture('cas/sample.CA'), fixture('cas/stn-sample.TRN'), fixture('isi/bare-cr.isi'), fixture('isi/lf-only.isi')];
const Formats = {
  ris: { ending: '.ris', type: 'application/x-research-info-systems' },
  bibtex: { ending: '.bib', type: 'application/x-bibtex' },
  'csl-json': { ending: '.json', type: 'application/vnd.citationstyles.csl+json' },
  text: { ending: '.txt', type: 'text/plain;charset=utf-8' },
  raw: { ending: '.jsonl', type: 'application/x-ndjson' },
};
// Settings file texts; none of them shows a dialog while importing.
const Settings = [
  { name: 'no settings file content', text: '' },
  { name: 'every CAS keyword, ISI fields as written', text: '[CA]\r\nOpts=14\r\n[BIDS]\r\nOpts=0\r\n' },
  { name: 'ISI lower case only, CAS document type', text: '; kept\n[BIDS]\nOpts=2\n[CA]\nOpts=2\n' },
];

// The counts of a summary: refimport's line "FILE: 3 references, 0 skipped,
// 0 truncated[, 1 declined][, 2 characters replaced]" or the page's.
function counts(text) {
  const m = /(\d+) references?, (\d+) skipped, (\d+) truncated(?:, (\d+) declined)?(?:, (\d+) characters? replaced)?/
    .exec(text);
  return m ? { references: +m[1], skipped: +m[2], truncated: +m[3], declined: +(m[4] || 0), replaced: +(m[5] || 0) } : null;
}

const stem = (path) => basename(path).replace(/\.[^.]*$/, '');

// Windows-1252 bytes (as Latin-1 text) to text.
function decode1252(latin1) {
  return new TextDecoder('windows-1252').decode(Buffer.from(latin1, 'latin1'));
}

function iconv(text, to) {
  return spawnSync('iconv', ['-f', 'UTF-8', '-t', to], { input: Buffer.from(text, 'utf8') }).stdout;
}

describe('conversions in the page', { skip: !haveBuilds() && 'build the page and the native tool first' }, () => {
  let session, page;
  before(async () => {
    session = await launchBrowser();
    page = await PageUnderTest.open(session);
  });
  after(async () => {
    if (session) await session.close();
  });

  for (const settings of Settings) {
    for (const [format, { ending, type }] of Object.entries(Formats)) {
      it(`gives the native ${format} bytes with ${settings.name}`, async () => {
        await page.clearResults();
        await page.setSettings(settings.text);
        await page.choose(format);
        await page.give(Inputs);
        for (const input of Inputs) {
          const expected = native(['--format', format, input], settings.text);
          const result = await page.result(basename(input));
          assert.equal(result.state, 'done', `${input}: ${result.summary}`);
          assert.deepEqual(counts(result.summary), counts(expected.err), `${result.summary} / ${expected.err}`);
          if (counts(expected.err).references === 0) {
            // Nothing to offer, as refimport -o leaves no file: the summary says why.
            assert.equal(result.link, null);
            assert.match(result.summary, /holds no reference that the .* filter could read/);
            assert.match(expected.err, /holds no reference that the .* filter could read/);
            continue;
          }
          assert.equal(result.link, stem(input) + ending);
          assert.equal(result.type, type);
          const download = await page.download(basename(input));
          assert.equal(download.name, stem(input) + ending);
          assert.ok(download.bytes.equals(expected.out), `${format} of ${input} differs from the native output`);
          if (result.preview !== null) assert.equal(result.preview, expected.out.toString('utf8'));
        }
        // Importing reads the settings and never writes them.
        assert.equal(await page.settings(), settings.text);
        assert.deepEqual(page.errors, []);
      });
    }
  }

  it('chooses the filter by the content when no name matches, or as chosen', async () => {
    await page.clearResults();
    await page.setSettings('');
    const dir = mkdtempSync(join(tmpdir(), 'refimport-named-'));
    const isi = join(dir, 'download.txt');
    const neither = join(dir, 'notes.txt');
    writeFileSync(isi, readFileSync(example('zeolites.isi')));
    writeFileSync(neither, 'Nothing here\r\nbut notes\r\n');
    try {
      await page.choose('ris', 'auto');
      await page.give([isi, neither]);
      const byContent = await page.result('download.txt');
      assert.match(byContent.summary, /BIDS \(ISI\) Download format filter, chosen by content/);
      assert.ok((await page.download('download.txt')).bytes.equals(native(['--format', 'ris', isi]).out));
      const unclaimed = await page.result('notes.txt');
      assert.equal(unclaimed.link, null);
      assert.match(unclaimed.summary, /cannot tell which filter reads notes\.txt: no filter claims its name/);
      assert.match(native(['--format', 'ris', neither]).err, /cannot tell which filter reads .*notes\.txt: no filter claims its name/);
      await page.clearResults();
      await page.choose('ris', 'cas');
      await page.give([isi]);
      assert.match((await page.result('download.txt')).summary, /holds no reference that the Chemical Abstracts format filter/);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  // The file's character set and line ends, read as --encoding and
  // --line-ends say; outside Windows-1252 the page writes "?" (below).
  const Encodings = [
    { name: 'UTF-8 with LF line ends', make: (text) => Buffer.from(text.replace(/\r\n/g, '\n'), 'utf8'),
      choices: [['auto', 'auto'], ['windows-1252', 'auto'], ['utf-8', 'as-is'], ['auto', 'as-is']] },
    { name: 'code page 850', make: (text) => iconv(text, 'CP850'), choices: [['cp850', 'auto'], ['auto', 'auto']] },
    { name: 'UTF-8 with a byte order mark', make: (text) => Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, 'utf8')]),
      choices: [['auto', 'auto'], ['windows-1252', 'as-is']] },
  ];
  for (const e of Encodings) {
    it(`reads ${e.name} as refimport does`, async () => {
      const dir = mkdtempSync(join(tmpdir(), 'refimport-encoding-'));
      try {
        const text = decode1252(readFileSync(example('zeolites.isi')).toString('latin1'));
        const path = join(dir, 'zeolites.isi');
        writeFileSync(path, e.make(text));
        for (const [encoding, lineEnds] of e.choices) {
          await page.clearResults();
          await page.choose('ris');
          await page.page.evaluate((enc, ends) => {
            document.getElementById('encoding').value = enc;
            document.getElementById('line-ends').value = ends;
          }, encoding, lineEnds);
          await page.give([path]);
          const result = await page.result('zeolites.isi');
          const expected = native(['--format', 'ris', '--encoding', encoding, '--line-ends', lineEnds, path]);
          assert.deepEqual(counts(result.summary), counts(expected.err), `${encoding} ${lineEnds}: ${result.summary}`);
          if (counts(expected.err).references === 0) continue;
          assert.ok((await page.download('zeolites.isi')).bytes.equals(expected.out), `${e.name}, ${encoding}, ${lineEnds}`);
        }
      } finally {
        await page.page.evaluate(() => {
          document.getElementById('encoding').value = 'auto';
          document.getElementById('line-ends').value = 'auto';
        });
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }

  it('writes "?" for a character Windows-1252 lacks, where refimport may transliterate', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'refimport-outside-'));
    try {
      const text = decode1252(readFileSync(example('zeolites.isi')).toString('latin1')).replace("O'BRIEN, P", 'DVOŘÁK, A;ŁUKASZ, Ż');
      const path = join(dir, 'outside.isi');
      writeFileSync(path, Buffer.from(text, 'utf8'));
      await page.clearResults();
      await page.choose('ris');
      await page.give([path]);
      const result = await page.result('outside.isi');
      const expected = native(['--format', 'ris', path]);
      assert.deepEqual(counts(result.summary), counts(expected.err));
      assert.equal(counts(result.summary).replaced, 3);
      const bytes = (await page.download('outside.isi')).bytes.toString('utf8');
      assert.match(bytes, /AU  - Dvo\?ák, A\r\nAU  - \?ukasz, \?\r\n/);
      // Everything else is the same.
      const strip = (t) => t.replace(/AU  - Dvo.ák, A\r\nAU  - .ukasz, .\r\n/, '');
      assert.equal(strip(bytes), strip(expected.out.toString('utf8')));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('converts files dropped on the page', async () => {
    await page.clearResults();
    await page.setSettings('');
    await page.choose('bibtex');
    await page.give([example('polymers.isi'), example('catalysis.CA')], { drop: true });
    for (const input of [example('polymers.isi'), example('catalysis.CA')]) {
      await page.result(basename(input));
      assert.ok((await page.download(basename(input))).bytes.equals(native(['--format', 'bibtex', input]).out));
    }
  });

  it('runs from the folder opened from the disk, with no server', async () => {
    const local = await PageUnderTest.open(session, `file://${PageDir}/index.html`);
    try {
      await local.choose('csl-json');
      await local.give([example('mesoporous.TRN')]);
      assert.equal((await local.result('mesoporous.TRN')).state, 'done');
      const download = await local.download('mesoporous.TRN');
      assert.equal(download.name, 'mesoporous.json');
      assert.ok(download.bytes.equals(native(['--format', 'csl-json', example('mesoporous.TRN')]).out));
      // Its dialogs wait for the user too (the asyncify build), and its storage keeps the options.
      assert.equal(await local.page.evaluate(() => self.crossOriginIsolated), false);
      await local.setSettings('');
      await local.page.click('#isi-options');
      await local.waitForDialog('OPTDLG');
      await local.press('c');
      await local.press('Enter');
      await local.page.waitForFunction(() => localStorage.getItem('refimport.ini') !== '', { timeout: 30000 });
      assert.equal(await local.settings(), native(['options', '--filter', 'isi', '--keys', 'c Enter']).settings);
    } finally {
      await local.page.close();
    }
  });

  it('converts a large file in blocks, showing its progress, in less memory than the file', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'refimport-large-'));
    const large = join(dir, 'large.isi');
    const record = readFileSync(example('zeolites.isi'));
    const copies = Math.ceil(48e6 / record.length);
    writeFileSync(large, Buffer.concat(Array(copies).fill(record)));
    try {
      await page.clearResults();
      await page.setSettings('');
      await page.choose('ris');
      await page.page.evaluate(() => {
        window.progressSeen = [];
        new MutationObserver(() => {
          const p = document.querySelector('.result[data-file="large.isi"] progress');
          if (p) window.progressSeen.push(p.value);
        }).observe(document.getElementById('results'), { subtree: true, attributes: true, childList: true, characterData: true });
      });
      await page.give([large]);
      const result = await page.result('large.isi', 300000);
      assert.equal(result.state, 'done');
      const seen = await page.page.evaluate(() => window.progressSeen);
      assert.ok(seen.some((v) => v > 0 && v < 1), `progress seen: ${seen.slice(0, 10)}`);
      const memory = await page.page.evaluate(() => Number(document.body.dataset.memory));
      assert.ok(memory < statSync(large).size, `program memory ${memory} for a file of ${statSync(large).size}`);
      const expected = native(['--format', 'ris', large]);
      assert.match(result.summary, new RegExp(`^${copies * 3} references`));
      assert.ok((await page.download('large.isi')).bytes.equals(expected.out));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
