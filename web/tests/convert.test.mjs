// The page converts every input to the very bytes the native refimport
// writes, in every format and under each filter's options; the download has
// the right name and type; it works from a folder opened from the disk and
// through a drop; a large file converts in blocks, with progress.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { basename, join } from 'node:path';
import { mkdtempSync, rmSync, statSync, writeFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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

// "refimport: FILE: 3 references, 0 skipped, 0 truncated"
function nativeCounts(stderr) {
  const m = /: (\d+) references, (\d+) skipped, (\d+) truncated/.exec(stderr);
  return m ? `${m[1]} reference${m[1] === '1' ? '' : 's'}, ${m[2]} skipped, ${m[3]} truncated` : null;
}

const stem = (path) => basename(path).replace(/\.[^.]*$/, '');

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
          assert.ok(result.summary.startsWith(nativeCounts(expected.err)), `${result.summary} / ${expected.err}`);
          if (nativeCounts(expected.err).startsWith('0 references')) {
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

  it('chooses the filter given rather than by the name', async () => {
    await page.clearResults();
    await page.setSettings('');
    const dir = mkdtempSync(join(tmpdir(), 'refimport-named-'));
    const renamed = join(dir, 'download.txt');
    writeFileSync(renamed, readFileSync(example('zeolites.isi')));
    try {
      await page.choose('ris', 'auto');
      await page.give([renamed]);
      const unclaimed = await page.result('download.txt');
      assert.equal(unclaimed.link, null);
      assert.match(unclaimed.summary, /cannot tell which filter reads download\.txt/);
      await page.clearResults();
      await page.choose('ris', 'isi');
      await page.give([renamed]);
      assert.equal((await page.result('download.txt')).state, 'done');
      const expected = native(['--format', 'ris', '--filter', 'isi', renamed]);
      assert.ok((await page.download('download.txt')).bytes.equals(expected.out));
      await page.clearResults();
      await page.choose('ris', 'cas');
      await page.give([renamed]);
      assert.match((await page.result('download.txt')).summary, /holds no reference that the Chemical Abstracts format filter/);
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
