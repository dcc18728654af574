// The page: takes the dropped or chosen files, has the worker convert them one
// after the other with the chosen format and filter, shows each one's
// progress and summary, and offers the result as a download. The filters'
// options live in this browser's storage as the settings file's text.
'use strict';

(() => {
  const SettingsKey = 'refimport.ini';
  const ChoicesKey = 'refimport.choices';
  const PreviewLimit = 64 * 1024;
  const Formats = {
    ris: { ending: '.ris', mime: 'application/x-research-info-systems' },
    bibtex: { ending: '.bib', mime: 'application/x-bibtex' },
    'csl-json': { ending: '.json', mime: 'application/vnd.citationstyles.csl+json' },
    text: { ending: '.txt', mime: 'text/plain;charset=utf-8' },
    raw: { ending: '.jsonl', mime: 'application/x-ndjson' },
  };

  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const dialogs = new RefimportDialogs.DialogHost($('dialogs'), $('page'), (number, action) => deliver(number, action));
  // The build that blocks on a shared buffer while a dialog waits needs a
  // cross-origin isolated page; any other page has the asyncify build.
  const isolated = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  const Program = isolated ? 'refimport.js' : 'refimport-asyncify.js';

  let worker = null;
  let shared = null;          // the buffer the answers go through (blocking build)
  let waitingWindow = null;   // the dialog the worker waits on for an answer
  let early = [];             // answers given before the worker waited for them
  let ready = false;
  let current = null;  // the job the worker runs
  const queue = [];
  let nextId = 1;

  function storedSettings() {
    const text = localStorage.getItem(SettingsKey);
    return text === null ? '' : text;
  }

  function showSettings() {
    const text = storedSettings();
    $('settings-text').textContent = text === '' ? '(empty)' : text.replace(/\r\n?/g, '\n');
  }

  function storeSettings(text) {
    if (text === null || text === undefined || text === storedSettings()) return;
    localStorage.setItem(SettingsKey, text);
    showSettings();
  }

  // The user's action in the dialog: to the worker when it waits on that
  // dialog, else kept until it does.
  function deliver(number, action) {
    if (waitingWindow !== number) {
      early.push({ window: number, action });
      return;
    }
    waitingWindow = null;
    if (!shared) {
      worker.postMessage({ type: 'action', action });
      return;
    }
    const flag = new Int32Array(shared, 0, 2);
    const bytes = new TextEncoder().encode(action).slice(0, 56);
    new Uint8Array(shared, 8).set(bytes);
    Atomics.store(flag, 1, bytes.length);
    Atomics.store(flag, 0, 1);
    Atomics.notify(flag, 0);
  }

  function dialogWaits(state) {
    dialogs.show(state);
    waitingWindow = state.window;
    const next = early.findIndex((a) => a.window === state.window);
    if (next >= 0) {
      const [{ action }] = early.splice(next, 1);
      deliver(state.window, action);
    }
  }

  function dialogClosed(number) {
    dialogs.close(number);
    early = early.filter((a) => a.window !== number);
  }

  function loadProgram() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = Program;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`cannot load ${Program}`));
      document.head.append(script);
    });
  }

  function startWorker() {
    ready = false;
    waitingWindow = null;
    early = [];
    // The worker's script is made from the functions this page has loaded, so
    // that it also starts from a folder opened from the disk (file://).
    const source = `var _scriptDir;\nvar createRefimport = ${createRefimport.toString()};\n` +
      `self.onmessage = (event) => (${refimportWorker.toString()})(createRefimport, event.data.shared);\n`;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const started = worker = new Worker(url);
    shared = isolated ? new SharedArrayBuffer(64) : null;
    worker.postMessage({ type: 'start', shared });
    // What a worker already replaced still says is not heard.
    worker.onmessage = (event) => {
      if (started === worker) onMessage(event.data, url);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (started === worker) failed(`the converter could not run: ${event.message || 'unknown error'}`);
    };
  }

  function restartWorker() {
    if (worker) worker.terminate();
    worker = null;
    dialogs.closeAll();
    startWorker();
  }

  function setStatus(text) { status.textContent = text; }

  function idleStatus() {
    setStatus(queue.length || current ? status.textContent : 'Ready: drop files or choose them.');
  }

  function pump() {
    if (!ready || current || !queue.length) return idleStatus();
    current = queue.shift();
    const message = { ...current.message, id: current.id, settings: storedSettings() };
    if (current.item) {
      setStatus(`Converting ${current.message.file.name}…`);
      current.item.summary.textContent = 'Converting…';
    }
    worker.postMessage(message);
  }

  function submit(message, item) {
    queue.push({ id: nextId++, message, item });
    pump();
  }

  function formatBytes(n) {
    if (n < 1024) return `${n} bytes`;
    if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} kB`;
    return `${(n / 1024 / 1024).toFixed(1)} MB`;
  }

  function plural(n, word) { return `${n} ${word}${n === 1 ? '' : 's'}`; }

  function resultItem(file) {
    const item = document.createElement('li');
    item.className = 'result';
    item.dataset.file = file.name;
    const name = document.createElement('div');
    name.className = 'name';
    name.textContent = file.name;
    const progress = document.createElement('progress');
    progress.max = 1;
    progress.value = 0;
    progress.setAttribute('aria-label', `Converting ${file.name}`);
    const summary = document.createElement('p');
    summary.className = 'summary';
    summary.setAttribute('aria-live', 'polite');
    summary.textContent = `Waiting (${formatBytes(file.size)})…`;
    item.append(name, progress, summary);
    $('results').prepend(item);
    return { element: item, progress, summary, file };
  }

  function summaryText(s) {
    const parts = [plural(s.references, 'reference'), `${s.skipped} skipped`, `${s.truncated} truncated`,
      `${s.declined} declined`];
    if (s.replaced > 0) parts.push(`${plural(s.replaced, 'character')} replaced`);
    let text = parts.join(', ');
    if (s.filter) text += ` (${s.filter} filter${s.chosenBy === 'content' ? ', chosen by content' : ''})`;
    return text;
  }

  function downloadName(fileName, format) {
    const dot = fileName.lastIndexOf('.');
    const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
    return stem + Formats[format].ending;
  }

  async function showResult(job, message) {
    const { item } = job;
    const s = message.summary;
    item.progress.value = 1;
    let text = s ? summaryText(s) : '';
    if (message.type === 'stopped') {
      const how = message.code === 0 ? 'halted the run' : `stopped the run (code ${message.code})`;
      text += `${text ? '. ' : ''}The filter ${how} after ${plural(s ? s.references : 0, 'reference')}` +
        (s && s.references > 0 ? '; what was delivered before is complete below.' : '.');
      if (s && s.stopCause) text += ` ${s.stopCause}.`;
    }
    if (s && s.error) text += (text ? '. ' : '') + s.error;
    if (message.type === 'failed') text = `The conversion failed: ${message.message}`;
    item.summary.textContent = text;
    item.element.classList.toggle('error', !!(s && s.error) || message.type !== 'done');
    if (message.blob && s && s.references > 0) await offerResult(job, message);
    // Set last: the result is complete in the page.
    item.element.dataset.state = message.type;
  }

  async function offerResult(job, message) {
    const { item } = job;
    const format = job.message.format;
    const name = downloadName(job.message.file.name, format);
    const link = document.createElement('a');
    link.className = 'download';
    link.href = URL.createObjectURL(message.blob);
    link.download = name;
    link.type = Formats[format].mime;
    link.textContent = `Download ${name} (${formatBytes(message.blob.size)})`;
    item.element.append(link);
    if (message.blob.size <= PreviewLimit) {
      const preview = document.createElement('pre');
      preview.className = 'preview';
      preview.tabIndex = 0;
      preview.setAttribute('aria-label', `${name}, as it will be saved`);
      preview.textContent = await message.blob.text();
      item.element.append(preview);
    }
  }

  function finishJob(message) {
    const job = current;
    if (!job || message.id !== job.id) return;
    current = null;
    storeSettings(message.settings);
    if (!job.item && message.stored === false) setStatus('The options could not be stored; they are as they were.');
    // How many jobs have finished, and the program memory the last one left.
    document.body.dataset.finished = (Number(document.body.dataset.finished) || 0) + 1;
    if (message.memory) document.body.dataset.memory = message.memory;
    if (job.item) showResult(job, message);
    if (message.type !== 'done') restartWorker();
    pump();
  }

  // The worker has failed: the job it ran ends with the reason, and a fresh
  // worker takes the next. One that fails before it is ready is not retried.
  function failed(text) {
    if (current) {
      finishJob({ type: 'failed', id: current.id, message: text });
      return;
    }
    setStatus(`The converter failed: ${text}`);
    if (ready) restartWorker();
  }

  function onMessage(message, url) {
    switch (message.type) {
      case 'ready':
        URL.revokeObjectURL(url);
        ready = true;
        pump();
        break;
      case 'dialog':
        dialogWaits(message.state);
        break;
      case 'dialogClosed':
        dialogClosed(message.window);
        break;
      case 'progress':
        if (current && current.item && message.id === current.id) {
          const { item } = current;
          item.progress.value = message.size > 0 ? Math.min(1, message.position / message.size) : 0;
          item.summary.textContent = `${formatBytes(message.position)} of ${formatBytes(message.size)}, ` +
            `${plural(message.references, 'reference')} so far`;
        }
        break;
      case 'done':
      case 'stopped':
        finishJob(message);
        break;
      case 'failed':
        failed(message.message);
        break;
    }
  }

  function choices() {
    return { format: $('format').value, filter: $('filter').value, encoding: $('encoding').value.trim() || 'auto',
      lineEnds: $('line-ends').value };
  }

  function convert(files) {
    const { format, filter, encoding, lineEnds } = choices();
    for (const file of files) {
      submit({ type: 'convert', file, format, filter, encoding, lineEnds, mime: Formats[format].mime }, resultItem(file));
    }
  }

  function restoreChoices() {
    try {
      const saved = JSON.parse(localStorage.getItem(ChoicesKey) || '{}');
      for (const key of ['format', 'filter', 'line-ends']) {
        const value = saved[key === 'line-ends' ? 'lineEnds' : key];
        if (value && [...$(key).options].some((o) => o.value === value)) $(key).value = value;
      }
      if (typeof saved.encoding === 'string') $('encoding').value = saved.encoding;
    } catch (e) {
      localStorage.removeItem(ChoicesKey);
    }
  }

  $('pick').addEventListener('change', (e) => {
    convert([...e.target.files]);
    e.target.value = '';
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    convert([...e.dataTransfer.files]);
  });
  // A file dropped beside the drop area is not opened by the browser either.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => e.preventDefault());
  $('choices').addEventListener('change', () => localStorage.setItem(ChoicesKey, JSON.stringify(choices())));
  $('cas-options').addEventListener('click', () => submit({ type: 'options', filter: 'cas' }, null));
  $('isi-options').addEventListener('click', () => submit({ type: 'options', filter: 'isi' }, null));
  $('settings-clear').addEventListener('click', () => {
    localStorage.removeItem(SettingsKey);
    showSettings();
  });

  restoreChoices();
  showSettings();
  loadProgram().then(startWorker, (e) => setStatus(`The converter could not be loaded: ${e.message}`));
})();
