// node web/bench/page_bench.mjs [--megabytes N] [--runs N] [--asyncify]
//
// The page's conversion of large inputs in headless Chromium, against the
// native refimport on the same files: for each filter an input of about N MB
// (100 by default), from the seeded generator bench_inputs where the native
// build has it, else made of the example files repeated, converted to raw and to
// RIS by the page (served cross-origin isolated, so that the blocking build
// runs; with --asyncify served plainly, so that the asyncify build does) and
// by refimport. Each time is the best of the runs; the page's is from
// handing it the file to its result being offered. Memory: the peak resident
// size of the page's renderer process (the page and its worker), and the
// program's own memory at the end.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { Chromium, PageUnderTest, Refimport, example, haveBuilds, launchBrowser } from '../tests/support.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? Number(args[at + 1]) : fallback;
};
const Megabytes = option('--megabytes', 100);
const Runs = option('--runs', 3);
const Isolated = !args.includes('--asyncify');
const Inputs = {
  cas: { files: ['catalysis.CA', 'mesoporous.TRN'], ending: '.CA' },
  isi: { files: ['polymers.isi', 'zeolites.isi'], ending: '.isi' },
};

// The filter's input of the size, made once: the benchmark's seeded one, else
// the filter's examples repeated.
function generate(filter) {
  const folder = join(tmpdir(), 'refimport-page-bench');
  mkdirSync(folder, { recursive: true });
  const generator = join(dirname(Refimport), 'bench_inputs');
  const seeded = existsSync(generator);
  const path = join(folder, `${filter}-${Megabytes}${seeded ? '-seed1' : ''}${Inputs[filter].ending}`);
  const wanted = Megabytes * 1024 * 1024;
  if (existsSync(path) && statSync(path).size >= wanted) return path;
  if (seeded) {
    execFileSync(generator, [filter, String(Megabytes), path, '1']);
    return path;
  }
  const unit = Buffer.concat(Inputs[filter].files.map((f) => readFileSync(example(f))));
  writeFileSync(path, Buffer.concat(Array(Math.ceil(wanted / unit.length)).fill(unit)));
  return path;
}

function nativeSeconds(filter, format, path) {
  const ini = join(tmpdir(), 'refimport-page-bench', 'empty.ini');
  writeFileSync(ini, '');
  let best = Infinity;
  for (let i = 0; i < Runs; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync(Refimport, ['-q', '--settings', ini, '--filter', filter, '--format', format, '-o', '/dev/null', path]);
    if (run.status !== 0) {
      // An older refimport cannot write to a device: the output to a pipe then.
      const piped = spawnSync('sh', ['-c', `"$0" -q --settings "$1" --filter "$2" --format "$3" "$4" >/dev/null`,
        Refimport, ini, filter, format, path]);
      if (piped.status !== 0) throw new Error(`refimport failed on ${path}: ${piped.stderr}`);
    }
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return best;
}

// The peak resident size of the browser's renderer processes, in bytes.
function rendererPeak(browserPid) {
  let peak = 0;
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const parent = Number(/PPid:\s+(\d+)/.exec(status)[1]);
      if (!command.includes('--type=renderer') || !isDescendant(parent, browserPid)) continue;
      peak = Math.max(peak, Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) * 1024);
    } catch {
      // The process has gone meanwhile.
    }
  }
  return peak;
}

function isDescendant(pid, ancestor) {
  for (let depth = 0; pid > 1 && depth < 10; ++depth) {
    if (pid === ancestor) return true;
    pid = Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  }
  return pid === ancestor;
}

async function pageRuns(filter, format, path) {
  const session = await launchBrowser({ isolated: Isolated });
  try {
    const page = await PageUnderTest.open(session);
    await page.setSettings('');
    let best = Infinity;
    for (let i = 0; i < Runs; ++i) {
      await page.clearResults();
      await page.choose(format, filter);
      const start = process.hrtime.bigint();
      await page.give([path]);
      const result = await page.result(basename(path), 1800000);
      best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
      if (result.state !== 'done') throw new Error(`the page failed on ${path}: ${result.summary}`);
    }
    const program = await page.page.evaluate(() => Number(document.body.dataset.memory));
    return { seconds: best, peak: rendererPeak(session.browser.process().pid), program };
  } finally {
    await session.close();
  }
}

const mb = (bytes) => (bytes / 1024 / 1024).toFixed(0);

if (!haveBuilds()) {
  console.error('page_bench: build the page (scripts/build-web) and refimport (scripts/build build) first');
  process.exit(2);
}
console.log(`page_bench: ${Megabytes} MB per filter, best of ${Runs}, the ${Isolated ? 'blocking' : 'asyncify'} build; ` +
  execFileSync(Chromium, ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim());
for (const filter of Object.keys(Inputs)) {
  const path = generate(filter);
  const size = statSync(path).size;
  const native = { raw: nativeSeconds(filter, 'raw', path), ris: nativeSeconds(filter, 'ris', path) };
  for (const format of ['raw', 'ris']) {
    const page = await pageRuns(filter, format, path);
    console.log(`page ${filter} ${format.padEnd(3)} ${(size / 1024 / 1024).toFixed(1)} MB  ${page.seconds.toFixed(2)} s ` +
      `(${(size / 1024 / 1024 / page.seconds).toFixed(1)} MB/s) = ${(page.seconds / native[format]).toFixed(2)}x native ${format} ` +
      `(${native[format].toFixed(2)} s)${format === 'raw' ? '' : `, ${(page.seconds / native.raw).toFixed(2)}x native raw`}; ` +
      `peak memory ${mb(page.peak)} MB (renderer), program ${mb(page.program)} MB`);
  }
}
