// The filters' dialogs and message boxes as HTML, driven with the keys the
// terminal takes and with the mouse: the settings they store are the native
// tool's for the same keys, byte for byte, and so are the imports made with
// them; SELECT for each reference; the truncation alert, the out-of-memory
// box and a runtime-error stop. Each dialog is drawn (a screenshot with more
// than one colour, kept under the build folder) and is an accessible modal.
// Both builds run: the blocking one in a cross-origin isolated page, the
// asyncify one in a plain page.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { basename } from 'node:path';
import { PageUnderTest, example, fixture, haveBuilds, launchBrowser, native } from './support.mjs';

const Start = '; kept as it is\r\n[CA]\r\nOpts=2\r\n\r\n[BIDS]\r\nOpts=5\r\n';

// Each case: the page's actions (a key, or "click:LABEL"), and the native
// keys that do the same.
const OptionsCases = [
  { filter: 'isi', dialog: 'OPTDLG', name: 'mnemonic and Enter', page: ['u', 'Enter'], keys: 'u Enter' },
  { filter: 'isi', dialog: 'OPTDLG', name: 'Tab, Shift+Tab, Space', page: ['Tab', 'Space', 'Shift+Tab', 'Shift+Tab', 'Space', 'Enter'],
    keys: 'Tab Space Shift+Tab Shift+Tab Space Enter' },
  { filter: 'isi', dialog: 'OPTDLG', name: 'arrows as Tab', page: ['ArrowDown', 'Space', 'ArrowUp', 'Enter'], keys: 'Tab Space Shift+Tab Enter' },
  { filter: 'isi', dialog: 'OPTDLG', name: 'Alt+letter then Escape', page: ['Alt+d', 'Escape'], keys: 'Alt+d Escape' },
  { filter: 'isi', dialog: 'OPTDLG', name: 'clicks on a box and Ok', page: ['click:Convert fields to lower case', 'click:Ok'], keys: 'c Enter' },
  { filter: 'isi', dialog: 'OPTDLG', name: 'a click and Cancel', page: ['click:Add document type as a keyword', 'click:Cancel'], keys: 'd Escape' },
  { filter: 'isi', dialog: 'OPTDLG', name: 'the close button', page: ['u', 'click:Close'], keys: 'u Close' },
  { filter: 'cas', dialog: 'OPTIONS', name: 'mnemonics and Enter', page: ['s', 't', 'Enter'], keys: 's t Enter' },
  { filter: 'cas', dialog: 'OPTIONS', name: 'Escape keeps it open', page: ['Escape', 'd', 'Alt+o'], keys: 'Escape d Alt+o' },
  { filter: 'cas', dialog: 'OPTIONS', name: 'Abort', page: ['l', 'a'], keys: 'l a' },
  { filter: 'cas', dialog: 'OPTIONS', name: 'clicks', page: ['click:Selective import', 'click:Source as keyword', 'click:OK'], keys: 's r o' },
  { filter: 'cas', dialog: 'OPTIONS', name: 'a click and Abort', page: ['click:Truncation alert', 'click:Abort'], keys: 't a' },
];

// Selective import on catalysis.CA (four references): the actions in each
// SELECT dialog shown.
const SelectCases = [
  { name: 'keys', page: [['Enter'], ['n'], ['Enter'], ['Alt+i']], keys: 'Enter n Enter Alt+i', declined: 1 },
  { name: 'clicks', page: [['click:Import'], ['click:Next'], ['click:Next'], ['click:Import']], keys: 'i n n i', declined: 2 },
  // Stop ends the file; the record it was offered counts as declined.
  { name: 'Stop', page: [['Enter'], ['s']], keys: 'Enter s', declined: 1 },
  { name: 'Escape is Stop', page: [['Enter'], ['n'], ['Tab', 'Shift+Tab', 'Escape']], keys: 'Enter n Tab Shift+Tab Escape',
    declined: 2 },
];

// The counts of a summary, the page's or refimport's line.
function counts(text) {
  const m = /(\d+) references?, (\d+) skipped, (\d+) truncated(?:, (\d+) declined)?/.exec(text);
  return m ? { references: +m[1], skipped: +m[2], truncated: +m[3], declined: +(m[4] || 0) } : null;
}

async function act(page, action) {
  if (action.startsWith('click:')) await page.click(action.slice(6));
  else await page.press(action);
}

// Waits until the page has finished one more job than before.
async function finished(page, before) {
  await page.page.waitForFunction((n) => Number(document.body.dataset.finished || 0) > n, { timeout: 60000 }, before);
}
const finishedSoFar = (page) => page.page.evaluate(() => Number(document.body.dataset.finished || 0));

async function assertDrawn(page, artifact) {
  const shot = await page.screenshotDialog(artifact);
  assert.ok(shot.width > 100 && shot.height > 60, `${artifact}: ${shot.width}x${shot.height}`);
  assert.ok(shot.colours >= 3 && shot.unlike > 0.02, `${artifact} looks blank: ${JSON.stringify(shot)}`);
}

async function convertAndCompare(page, input, format, settings, keys) {
  const expected = native(['--format', format, ...(keys ? ['--keys', keys] : []), input], settings);
  const result = await page.result(basename(input));
  assert.equal(result.state, 'done', result.summary);
  assert.ok((await page.download(basename(input))).bytes.equals(expected.out), `${format} of ${input} differs`);
  return { result, expected };
}

for (const mode of [{ name: 'cross-origin isolated page, blocking build', isolated: true },
  { name: 'plain page, asyncify build', isolated: false }]) {
  describe(`dialogs in a ${mode.name}`, { skip: !haveBuilds() && 'build the page and the native tool first' }, () => {
    let session, page;
    const tag = mode.isolated ? 'blocking' : 'asyncify';
    before(async () => {
      session = await launchBrowser({ isolated: mode.isolated });
      page = await PageUnderTest.open(session);
      assert.equal(await page.page.evaluate(() => self.crossOriginIsolated), mode.isolated);
    });
    after(async () => {
      if (session) await session.close();
    });
    beforeEach(async () => {
      if (page) await page.fresh();
    });

    for (const c of OptionsCases) {
      it(`${c.filter} options: ${c.name}`, async () => {
        await page.clearResults();
        await page.setSettings(Start);
        const before = await finishedSoFar(page);
        await page.page.click(c.filter === 'cas' ? '#cas-options' : '#isi-options');
        await page.waitForDialog(c.dialog);
        if (c === OptionsCases.find((o) => o.filter === c.filter)) await assertDrawn(page, `${tag}-${c.dialog}`);
        for (const action of c.page) await act(page, action);
        await finished(page, before);
        assert.equal(await page.topDialog(), null);
        const expected = native(['options', '--filter', c.filter, '--keys', c.keys], Start);
        const stored = await page.settings();
        assert.equal(stored, expected.settings);
        // The stored settings give the native import for the same settings text.
        await page.choose('ris');
        const input = c.filter === 'cas' ? example('catalysis.CA') : example('zeolites.isi');
        if (/Opts=\d*[13579]\r\n/.test(stored.split('[CA]')[1] || '') && c.filter === 'cas') return;  // selective: below
        await page.give([input]);
        await convertAndCompare(page, input, 'ris', stored);
      });
    }

    it('draws each dialog as an accessible modal with its controls', async () => {
      await page.setSettings(Start);
      await page.page.click('#isi-options');
      await page.waitForDialog('OPTDLG');
      const shape = await page.page.evaluate(() => {
        const d = document.querySelector('.dialog[data-name="OPTDLG"]');
        const boxes = [...d.querySelectorAll('input[type=checkbox]')];
        return {
          role: d.getAttribute('role'), modal: d.getAttribute('aria-modal'),
          caption: document.getElementById(d.getAttribute('aria-labelledby')).textContent,
          boxes: boxes.map((b) => [b.closest('label').textContent, b.checked, b.getAttribute('aria-keyshortcuts')]),
          focused: document.activeElement === boxes[0],
          defaultButton: d.querySelector('button.default').textContent,
          mnemonics: [...d.querySelectorAll('u')].map((u) => u.textContent),
          inert: document.getElementById('page').inert,
          group: !!d.querySelector('fieldset.group'),
        };
      });
      assert.deepEqual(shape, {
        role: 'dialog', modal: 'true', caption: 'BIDS Import options',
        boxes: [['Add "unread" keyword to each reference', true, 'U Alt+U'],
          ['Convert fields to lower case', false, 'C Alt+C'], ['Add document type as a keyword', true, 'D Alt+D']],
        focused: true, defaultButton: 'Ok', mnemonics: ['u', 'C', 'd'], inert: true, group: true,
      });
      const nodes = [];
      const walk = (node) => {
        nodes.push(node);
        (node.children || []).forEach(walk);
      };
      walk(await page.page.accessibility.snapshot({ interestingOnly: true }));
      const dialog = nodes.find((n) => n.role === 'dialog');
      assert.equal(dialog && dialog.name, 'BIDS Import options');
      assert.equal(dialog.modal, true);
      const box = nodes.find((n) => n.role === 'checkbox' && n.name === 'Convert fields to lower case');
      assert.ok(box && box.checked === false && box.keyshortcuts === 'C Alt+C', JSON.stringify(box));
      assert.ok(nodes.some((n) => n.role === 'button' && n.name === 'Ok'));
      await page.press('Escape');
      assert.equal(await page.page.evaluate(() => document.getElementById('page').inert), false);
    });

    for (const c of SelectCases) {
      it(`selective import, answered by ${c.name}`, async () => {
        const settings = '[CA]\r\nOpts=1\r\n';
        const input = example('catalysis.CA');
        await page.clearResults();
        await page.setSettings(settings);
        await page.choose('raw');
        await page.give([input]);
        let last = null;
        for (const [i, actions] of c.page.entries()) {
          last = await page.waitForDialog('SELECT', { other: last && last.id });
          if (i === 0 && c === SelectCases[0]) {
            await assertDrawn(page, `${tag}-SELECT`);
            const fields = await page.page.evaluate((id) => [...document.querySelectorAll(`#${id} [role=textbox]`)]
              .map((f) => [document.getElementById(f.getAttribute('aria-labelledby'))?.textContent ?? null, f.textContent]), last.id);
            assert.deepEqual(fields.slice(0, 2), [['Title:', 'Hydrothermal synthesis of zeolite beta in fluoride media: the role of the template cation '],
              ['Author(s):', 'Müller, Hans-Jürgen\nPérez-Pariente, Joaquín\nÖhrström, Lars']]);
          }
          for (const action of actions) await act(page, action);
        }
        const { result, expected } = await convertAndCompare(page, input, 'raw', settings, c.keys);
        assert.deepEqual(counts(result.summary), counts(expected.err));
        assert.equal(counts(result.summary).declined, c.declined);
      });
    }

    it('shows the truncation alert as a message box', async () => {
      const settings = '[CA]\r\nOpts=16\r\n';
      const input = fixture('cas/truncated.CA');
      await page.clearResults();
      await page.setSettings(settings);
      await page.choose('raw');
      await page.give([input]);
      const box = await page.waitForDialog('MESSAGEBOX');
      assert.equal(box.role, 'alertdialog');
      await assertDrawn(page, `${tag}-truncation-alert`);
      const text = await page.page.evaluate((id) => {
        const d = document.getElementById(id);
        return [document.getElementById(d.getAttribute('aria-labelledby')).textContent,
          document.getElementById(d.getAttribute('aria-describedby')).textContent];
      }, box.id);
      assert.deepEqual(text, ['Reference has been truncated!', 'Long, Y.']);
      await page.press('Enter');
      const { result, expected } = await convertAndCompare(page, input, 'raw', settings);
      assert.deepEqual(counts(result.summary), counts(expected.err));
      assert.match(result.summary, /^2 references, 1 skipped, 1 truncated/);
    });

    it('shows the out-of-memory box and reads nothing', async () => {
      await page.clearResults();
      await page.setSettings('');
      await page.choose('ris');
      await page.worker().evaluate(() => self.onmessage({ data: { type: 'failHeapFrom', n: 1 } }));
      await page.give([example('catalysis.CA')]);
      const box = await page.waitForDialog('MESSAGEBOX');
      await assertDrawn(page, `${tag}-out-of-memory`);
      const caption = await page.page.evaluate((id) => document.querySelector(`#${id} .caption span`).textContent, box.id);
      assert.equal(caption, 'Out of memory!');
      await page.click('OK');
      const result = await page.result('catalysis.CA');
      assert.match(result.summary, /^0 references.*holds no reference/);
      await page.worker().evaluate(() => self.onmessage({ data: { type: 'failHeapFrom', n: 0 } }));
    });

    it('checks the CAS module image it carries, and says when it is damaged', async () => {
      await page.clearResults();
      await page.setSettings('');
      await page.choose('ris');
      await page.worker().evaluate(() => self.onmessage({ data: { type: 'corruptByte', path: '/lib/refimport/libcasfilter.so', at: 100 } }));
      await page.give([example('catalysis.CA')]);
      const box = await page.waitForDialog('MESSAGEBOX');
      await assertDrawn(page, `${tag}-integrity`);
      const [caption, text, buttons] = await page.page.evaluate((id) => {
        const d = document.getElementById(id);
        return [d.querySelector('.caption span').textContent, document.getElementById(d.getAttribute('aria-describedby')).textContent,
          [...d.querySelectorAll('button.control')].map((b) => b.textContent + (b.classList.contains('default') ? '*' : ''))];
      }, box.id);
      assert.equal(caption, 'Overseer');
      assert.equal(text, 'Error 3 ($3) in casfilter.CheckIntegrity. Continue?');
      assert.deepEqual(buttons, ['Yes', 'No*']);
      await page.press('y');
      await convertAndCompare(page, example('catalysis.CA'), 'ris', '');
      // No (the default) halts the run, as it ends refimport.
      await page.clearResults();
      await page.give([example('catalysis.CA')]);
      await page.waitForDialog('MESSAGEBOX');
      await page.press('Enter');
      const halted = await page.result('catalysis.CA');
      assert.equal(halted.state, 'stopped');
      assert.match(halted.summary, /The filter halted the run after 0 references\./);
      assert.equal(halted.link, null);
      await page.ready();  // a fresh converter, with the image as built
    });

    it('shows a runtime error, stops the run and starts afresh', async () => {
      await page.clearResults();
      await page.setSettings('');
      await page.choose('ris');
      await page.worker().evaluate(() => self.onmessage({ data: { type: 'failHeapFrom', n: 1 } }));
      await page.give([example('zeolites.isi')]);
      const box = await page.waitForDialog('MESSAGEBOX');
      await assertDrawn(page, `${tag}-runtime-error`);
      const [caption, text] = await page.page.evaluate((id) => {
        const d = document.getElementById(id);
        return [d.querySelector('.caption span').textContent, document.getElementById(d.getAttribute('aria-describedby')).textContent];
      }, box.id);
      assert.equal(caption, 'Error');
      assert.match(text, /^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
      await page.press('Enter');
      const result = await page.result('zeolites.isi');
      assert.equal(result.state, 'stopped');
      assert.match(result.summary, /stopped the run \(code 203\) after 0 references/);
      // A fresh converter, without the failing heap.
      await page.ready();
      await page.clearResults();
      await page.give([example('zeolites.isi')]);
      await convertAndCompare(page, example('zeolites.isi'), 'ris', '');
    });
  });
}
