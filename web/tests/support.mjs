// What the browser tests and the benchmark share: the system's headless
// Chromium driven by puppeteer-core, the page served from 127.0.0.1, the
// downloads it makes, and the native refimport to compare with.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const Root = resolve(here, '../..');
export const PageDir = resolve(process.env.REFIMPORT_PAGE || join(Root, 'build-web/page'));
export const Refimport = resolve(process.env.REFIMPORT_BIN || join(Root, 'build/bin/refimport'));
export const Artifacts = resolve(process.env.REFIMPORT_ARTIFACTS || join(PageDir, '../test-artifacts'));
export const Chromium = process.env.CHROMIUM || '/usr/bin/chromium';
export const example = (name) => join(Root, 'examples', name);
export const fixture = (name) => join(Root, 'tests/fixtures', name);

// Chromium as a test runs it: headless, nothing of its own on the network,
// a fresh profile; the sandbox off only where it cannot work (as root).
export async function launchBrowser({ isolated = true } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'refimport-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: Chromium, headless: true, args, userDataDir: profile });
  const server = await serve(PageDir, { isolated });
  const downloads = mkdtempSync(join(tmpdir(), 'refimport-downloads-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  const started = new Map();  // guid: suggested name
  const finished = [];
  cdp.on('Browser.downloadWillBegin', (e) => started.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed') finished.push({ guid: e.guid, name: started.get(e.guid) });
  });
  return {
    browser, server, downloads,
    // Waits for the next download to complete; answers its name and bytes.
    async nextDownload(timeout = 30000) {
      const until = Date.now() + timeout;
      while (!finished.length) {
        if (Date.now() > until) throw new Error('no download completed');
        await new Promise((r) => setTimeout(r, 20));
      }
      const { guid, name } = finished.shift();
      const path = join(downloads, guid);
      const bytes = readFileSync(path);
      rmSync(path);
      return { name, bytes };
    },
    async close() {
      await browser.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
      rmSync(downloads, { recursive: true, force: true });
    },
  };
}

// The native tool on the same file with the same settings file text; answers
// its output and the settings file's text afterwards.
export function native(args, settings = '') {
  const dir = mkdtempSync(join(tmpdir(), 'refimport-native-'));
  const ini = join(dir, 'refimport.ini');
  writeFileSync(ini, Buffer.from(settings, 'latin1'));
  const run = spawnSync(Refimport, ['--settings', ini, ...args], { maxBuffer: 1 << 30 });
  const after = readFileSync(ini).toString('latin1');
  rmSync(dir, { recursive: true, force: true });
  if (run.error) throw run.error;
  return { status: run.status, out: run.stdout, err: run.stderr.toString(), settings: after };
}

export function haveBuilds() {
  return existsSync(join(PageDir, 'index.html')) && existsSync(join(PageDir, 'refimport.js')) && existsSync(Refimport);
}

// The page in one tab, with helpers that act as a user would.
export class PageUnderTest {
  constructor(session, page) {
    this.session = session;
    this.page = page;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
  }

  static async open(session, url = session.server.url) {
    const page = await session.browser.newPage();
    await page.setViewport({ width: 1100, height: 850 });
    const p = new PageUnderTest(session, page);
    await p.load(url);
    return p;
  }

  async load(url) {
    await this.page.goto(url);
    await this.ready();
  }

  async ready() {
    await this.page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Ready'),
      { timeout: 30000 });
  }

  // A page with no dialog open and nothing being converted: as it is, or
  // loaded again when an earlier case left it otherwise.
  async fresh() {
    const busy = await this.page.evaluate(() => document.querySelector('.dialog') !== null ||
      document.querySelector('.result:not([data-state])') !== null);
    if (busy) await this.load(this.page.url());
    this.errors = [];
  }

  async setSettings(text) {
    await this.page.evaluate((t) => {
      if (t === null) localStorage.removeItem('refimport.ini'); else localStorage.setItem('refimport.ini', t);
    }, text);
  }

  settings() { return this.page.evaluate(() => localStorage.getItem('refimport.ini')); }

  async choose(format, filter = 'auto') {
    await this.page.select('#format', format);
    await this.page.select('#filter', filter);
  }

  async clearResults() { await this.page.evaluate(() => document.getElementById('results').replaceChildren()); }

  // Picks the files in the file chooser (or drops them on the drop area).
  async give(paths, { drop = false } = {}) {
    const input = await this.page.$('#pick');
    if (!drop) {
      await input.uploadFile(...paths);
      return;
    }
    // A drop as the browser delivers it: the same File objects in a DataTransfer.
    await this.page.evaluate(() => {
      const pick = document.getElementById('pick');
      pick.addEventListener('change', (e) => e.stopImmediatePropagation(), { capture: true, once: true });
    });
    await input.uploadFile(...paths);
    await this.page.evaluate(() => {
      const data = new DataTransfer();
      for (const file of document.getElementById('pick').files) data.items.add(file);
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
  }

  // Waits until the file's result is in; answers its state and summary text.
  async result(name, timeout = 120000) {
    const selector = `.result[data-file="${CSS_escape(name)}"][data-state]`;
    await this.page.waitForSelector(selector, { timeout });
    return this.page.$eval(selector, (e) => ({
      state: e.dataset.state,
      summary: e.querySelector('.summary').textContent,
      link: e.querySelector('a.download') ? e.querySelector('a.download').download : null,
      type: e.querySelector('a.download') ? e.querySelector('a.download').type : null,
      preview: e.querySelector('.preview') ? e.querySelector('.preview').textContent : null,
    }));
  }

  // Downloads the file's result through its link.
  async download(name) {
    await this.page.click(`.result[data-file="${CSS_escape(name)}"] a.download`);
    return this.session.nextDownload();
  }

  // The open dialog's name, window number and serial; null when none is open.
  topDialog() {
    return this.page.evaluate(() => {
      const all = document.querySelectorAll('.dialog-backdrop:not([inert]) .dialog');
      const d = all[all.length - 1];
      return d ? { name: d.dataset.name, id: d.id, serial: Number(d.dataset.serial), role: d.getAttribute('role') } : null;
    });
  }

  async waitForDialog(name, { other } = {}) {
    await this.page.waitForFunction((n, o) => {
      const all = document.querySelectorAll('.dialog-backdrop:not([inert]) .dialog');
      const d = all[all.length - 1];
      return d && d.dataset.name === n && d.id !== o;
    }, { timeout: 30000 }, name, other || '');
    return this.topDialog();
  }

  // Waits until the dialog has taken the last action: redrawn or closed.
  async settled(before) {
    await this.page.waitForFunction((id, serial) => {
      const d = document.getElementById(id);
      return !d || Number(d.dataset.serial) > serial;
    }, { timeout: 30000 }, before.id, before.serial);
  }

  // Presses a key (as puppeteer names it, with modifiers "Alt+", "Shift+").
  async press(key) {
    const before = await this.topDialog();
    const parts = key.split('+');
    const main = parts.pop();
    for (const m of parts) await this.page.keyboard.down(m);
    await this.page.keyboard.press(main);
    for (const m of parts.reverse()) await this.page.keyboard.up(m);
    if (before) await this.settled(before);
  }

  // Clicks the open dialog's control whose visible text is the label (or the close button).
  async click(label) {
    const before = await this.topDialog();
    const handle = await this.page.evaluateHandle((id, text) => {
      const d = document.getElementById(id);
      if (text === 'Close') return d.querySelector('.caption .close');
      return [...d.querySelectorAll('button.control, label.control')].find((e) => e.textContent.trim() === text);
    }, before.id, label);
    const element = handle.asElement();
    if (!element) throw new Error(`no control "${label}" in ${before.name}`);
    await element.click();
    await this.settled(before);
  }

  // The dialog's screenshot, kept as an artifact; answers how many colours
  // and how many pixels unlike the most common one it has (a blank one has
  // one colour).
  async screenshotDialog(artifactName) {
    const d = await this.topDialog();
    const element = await this.page.$(`#${d.id}`);
    mkdirSync(Artifacts, { recursive: true });
    const path = join(Artifacts, `${artifactName}.png`);
    const png = await element.screenshot({ path });
    return this.page.evaluate(async (base64) => {
      const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = new Uint32Array(context.getImageData(0, 0, image.width, image.height).data.buffer);
      const counts = new Map();
      for (const p of pixels) counts.set(p, (counts.get(p) || 0) + 1);
      const most = Math.max(...counts.values());
      return { width: image.width, height: image.height, colours: counts.size, unlike: (pixels.length - most) / pixels.length };
    }, Buffer.from(png).toString('base64'));
  }

  worker() {
    const workers = this.page.workers();
    return workers[workers.length - 1];
  }
}

// CSS.escape for a file name in an attribute selector.
function CSS_escape(text) { return text.replace(/["\\]/g, '\\$&'); }
