// The conversion's worker: runs the WebAssembly build of the filters and the
// host's reading and writers. The page starts it from this function's text
// together with the module's factory (createRefimport), so that it also runs
// from a folder opened straight from the disk, where no script file can be
// fetched. A dialog's answer comes in the shared buffer given (the build that
// blocks with Atomics.wait) or as a message (the asyncify build).
//
// An input file is mounted read-only (WORKERFS) and read in File.slice
// blocks with FileReaderSync, so that a large file is never held whole in
// memory; the output arrives in blocks and is kept as a Blob.
'use strict';

function refimportWorker(createRefimport, shared) {
  const SettingsFolder = '/settings';
  const SettingsPath = SettingsFolder + '/refimport.ini';
  const InputFolder = '/input';
  const PluginFolder = '/lib/refimport';
  const ProgressInterval = 100;  // milliseconds between progress messages
  const BlobPartBytes = 8 << 20;  // output blocks gathered into one Blob part
  const ReadAheadBytes = 4 << 20;  // bytes of an input read with one File.slice

  let module = null;
  let job = null;          // the job being run
  const jobs = [];
  let answerWaiting = null;  // the asyncify build's dialog waiting for its answer

  // The shared buffer: a flag (1 once the page has answered), the answer's
  // length, then its UTF-8 bytes.
  const flag = shared ? new Int32Array(shared, 0, 2) : null;
  const answerBytes = shared ? new Uint8Array(shared, 8) : null;

  function waitForAnswer() {
    while (Atomics.load(flag, 0) === 0) Atomics.wait(flag, 0, 0);
    return new TextDecoder().decode(answerBytes.slice(0, Atomics.load(flag, 1)));
  }

  // The output so far: blocks of bytes, gathered into Blob parts.
  class Output {
    constructor(type) {
      this.type = type;
      this.parts = [];
      this.blocks = [];
      this.pending = 0;
    }
    add(bytes) {
      this.blocks.push(bytes.slice());
      this.pending += bytes.length;
      if (this.pending >= BlobPartBytes) this.gather();
    }
    gather() {
      if (this.blocks.length) this.parts.push(new Blob(this.blocks));
      this.blocks = [];
      this.pending = 0;
    }
    finish() {
      this.gather();
      return new Blob(this.parts, { type: this.type });
    }
  }

  // The settings file's bytes as text: byte n is the character n.
  function readSettings() {
    try {
      const bytes = module.FS.readFile(SettingsPath);
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return text;
    } catch (e) {
      return null;
    }
  }

  // Each FileReaderSync read has a cost of its own, whatever its size: the
  // input file system reads ahead in large slices and hands the refill
  // routine its blocks from the last slice read.
  function readInBlocks(workerfs) {
    const reader = new FileReaderSync();
    workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
      const node = stream.node;
      let done = 0;
      while (done < length && position + done < node.size) {
        const at = position + done;
        let slice = node.readAhead;
        if (!slice || at < slice.start || at >= slice.start + slice.bytes.length) {
          const end = Math.min(node.size, at + Math.max(ReadAheadBytes, length - done));
          slice = node.readAhead = { start: at, bytes: new Uint8Array(reader.readAsArrayBuffer(node.contents.slice(at, end))) };
        }
        const from = at - slice.start;
        const n = Math.min(length - done, slice.bytes.length - from);
        buffer.set(slice.bytes.subarray(from, from + n), offset + done);
        done += n;
      }
      return done;
    };
  }

  function writeSettings(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    module.FS.writeFile(SettingsPath, bytes);
  }

  const page = {
    // Shows the dialog's state and waits for the page's answer: answers it
    // (blocking build) or hands it to answer when it comes (asyncify build).
    dialogEvent(stateText, answer) {
      const state = JSON.parse(stateText);
      if (!answer) {
        Atomics.store(flag, 0, 0);
        postMessage({ type: 'dialog', state });
        return waitForAnswer();
      }
      answerWaiting = answer;
      postMessage({ type: 'dialog', state });
      return undefined;
    },
    dialogClosed(window) {
      postMessage({ type: 'dialogClosed', window });
    },
    output(bytes) {
      if (job && job.output) job.output.add(bytes);
    },
    progress(position, size, references) {
      const now = Date.now();
      if (now - job.lastProgress < ProgressInterval) return;
      job.lastProgress = now;
      postMessage({ type: 'progress', id: job.id, position, size, references });
    },
    summary(summary) {
      job.summary = summary;
    },
    stopped(code) {
      // The process ends here: what there is goes to the page, then this
      // worker is done (the page starts a fresh one).
      finish('stopped', { code });
    },
  };

  function finish(type, extra) {
    const current = job;
    job = null;
    if (!current) return;
    const message = { type, id: current.id, summary: current.summary, settings: readSettings(), ...extra };
    if (current.output) message.blob = current.output.finish();
    message.memory = module.HEAPU8.length;
    postMessage(message);
  }

  async function run(next) {
    job = { ...next, lastProgress: 0, summary: null };
    if (next.settings !== null && next.settings !== undefined) writeSettings(next.settings);
    if (next.type === 'options') {
      const failed = await module.ccall('refimport_options', 'number', ['string', 'string'], [next.filter, SettingsPath],
        { async: true });
      finish('done', { stored: failed === 0 });
      return;
    }
    job.output = new Output(next.mime);
    module.FS.mount(module.FS.filesystems.WORKERFS, { files: [next.file] }, InputFolder);
    try {
      await module.ccall('refimport_convert', 'number', ['string', 'string', 'string', 'string', 'string', 'string', 'string'],
        [`${InputFolder}/${next.file.name}`, next.file.name, next.filter, next.format, next.encoding, next.lineEnds,
          SettingsPath], { async: true });
    } finally {
      if (module) module.FS.unmount(InputFolder);
    }
    postMessage({ type: 'progress', id: next.id, position: next.file.size, size: next.file.size,
      references: job && job.summary ? job.summary.references : 0 });
    finish('done', {});
  }

  async function pump() {
    while (module && !job && jobs.length) {
      const next = jobs.shift();
      try {
        await run(next);
      } catch (e) {
        if (job) finish('failed', { message: String(e && e.message || e) });
      }
    }
  }

  self.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'action') {
      const answer = answerWaiting;
      answerWaiting = null;
      if (answer) answer(message.action);
    } else if (message.type === 'failHeapFrom') {
      // For the tests: the platform heap's failure injection.
      module.ccall('refimport_fail_heap_from', null, ['number'], [message.n]);
    } else if (message.type === 'corruptByte') {
      // For the tests: a byte of a file changed, as a damaged copy would have it.
      const bytes = module.FS.readFile(message.path);
      bytes[message.at] ^= 0xff;
      module.FS.writeFile(message.path, bytes);
    } else {
      jobs.push(message);
      pump();
    }
  };

  createRefimport({
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => {
      if (job) finish('failed', { message: String(what) });
      else postMessage({ type: 'failed', id: null, message: String(what) });
    },
  }).then((instance) => {
    module = instance;
    module.FS.mkdir(SettingsFolder);
    module.FS.writeFile(SettingsPath, '');
    module.FS.mkdir(InputFolder);
    readInBlocks(module.FS.filesystems.WORKERFS);
    // The plug-ins' images are the page's own files, which no one else may
    // change: the host loads a plug-in only from such a file.
    for (const name of module.FS.readdir(PluginFolder)) {
      if (name !== '.' && name !== '..') module.FS.chmod(`${PluginFolder}/${name}`, 0o644);
    }
    module.ccall('refimport_start', null, [], []);
    postMessage({ type: 'ready' });
    pump();
  });
}
