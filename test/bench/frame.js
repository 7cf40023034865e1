'use strict';
// What the job frame costs the JavaScript thread, measured in this machine's node against
// the simulated desktop: each module's call beside the textbook async frame of
// node-addon-api (test/bench/textbook_frame.cc: an AsyncWorker with a Promise::Deferred
// and an empty Execute), built with the same flags. Prints figures and asserts nothing
// about them.
//   node --expose-gc test/bench/frame.js [--rounds N] [--frame-calls N] [--json]
// The build is VELMORA_SIM_BUILD's (npm run bench: build/linux-sim-release, optimized),
// else build/linux-sim. npm run bench pins this process to one CPU.
//
// The time is the JavaScript thread's own CPU time (CLOCK_THREAD_CPUTIME_ID), so the
// work on the pool threads does not count, whatever it is: what a call costs the host's
// JavaScript thread, from the call through the completion that settles its Promise to
// the await that takes the value. Per round and frame, --frame-calls calls, in blocks of
// 100:
// - one call at a time: each awaited before the next is made;
// - issued at once: a block's calls made one after another, then awaited together.
// The ratio to the textbook frame is taken per round, against its figure of that round.
// title-probe is measured twice: with Medistar showing a patient, and with no window at
// all, where its work on the pool thread is next to nothing, as the textbook frame's
// is. Work on the pool thread costs the JavaScript thread too when both share one CPU
// (the thread then sleeps and is woken for the completion, and finds its caches cold),
// so the difference between the two shows what is the work's and not the frame's.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {
  parseArgs, spread, spread3, formatNumber, formatDuration, tableRow, TABLE_HEAD,
} = require('./figures');

// The frames, each with its call, the value it resolves with and the scene it needs.
// Loaded only when measuring, so that formatTable can be had without a build.
function loadFrames() {
  const { buildDir, load, winsim } = require('../sim');
  const { PATIENT_TITLE, medistar } = require('../medistar-fixture');
  const { xconcept } = require('../uia-fixture');
  const textbook = require(path.join(buildDir, 'bench', 'textbook-frame.node'));
  const titleProbe = load('title-probe');
  const keysOpener = load('keys-opener');
  const uiaOpener = load('uia-opener');
  const frames = [
    { name: 'textbook', call: () => textbook.call(), expected: undefined },
    {
      name: 'title-probe, no window',
      scene: () => ({}),
      call: () => titleProbe.getOpenedWindowTitle(),
      expected: null,
    },
    {
      name: 'title-probe', scene: medistar, call: () => titleProbe.getOpenedWindowTitle(), expected: PATIENT_TITLE,
    },
    { name: 'keys-opener', scene: medistar, call: () => keysOpener.openPatient('MEDISTAR', '40213'), expected: undefined },
    { name: 'uia-opener', scene: xconcept, call: () => uiaOpener.openPatient('x.concept', '12345'), expected: undefined },
  ];
  return { buildDir, winsim, threadCpuNs: textbook.threadCpuNs, frames };
}

const TITLES = {
  textbook: 'textbook frame: AsyncWorker, Promise::Deferred, empty Execute',
  'title-probe, no window': 'title-probe getOpenedWindowTitle(), no window on the desktop',
  'title-probe': 'title-probe getOpenedWindowTitle(), Medistar showing a patient',
  'keys-opener': 'keys-opener openPatient(), default options, 5 digits',
  'uia-opener': 'uia-opener openPatient()',
};

function progress(text) {
  process.stderr.write(`${text}\n`);
}

// A figure of a call that went wrong would mean nothing.
function check(frame, value) {
  if (value !== frame.expected) {
    throw new Error(`${frame.name} gave ${JSON.stringify(value)} instead of ${JSON.stringify(frame.expected)}`);
  }
}

// The JavaScript thread's CPU time of `calls` calls, in ns: each awaited before the next
// is made, or all made at once and then awaited together.
async function block(bench, frame, calls, atOnce) {
  if (frame.scene) bench.winsim.reset(frame.scene());
  const start = bench.threadCpuNs();
  if (atOnce) {
    const promises = new Array(calls);
    for (let i = 0; i < calls; i += 1) promises[i] = frame.call();
    const values = await Promise.all(promises);
    const end = bench.threadCpuNs();
    values.forEach((value) => check(frame, value));
    return end - start;
  }
  for (let i = 0; i < calls; i += 1) check(frame, await frame.call());
  return bench.threadCpuNs() - start;
}

// The one CPU this process may run on, or null when it may run on several.
function pinnedCpu() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  const allowed = /^Cpus_allowed_list:\s*(\S+)$/m.exec(status);
  return allowed && /^\d+$/.test(allowed[1]) ? Number(allowed[1]) : null;
}

function buildType(buildDir) {
  const cache = fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
  const type = /^CMAKE_BUILD_TYPE:\w+=(.*)$/m.exec(cache);
  return type ? type[1] : '';
}

// A frame's calls go in blocks of BLOCK, each on a fresh desktop (not counted: its log
// would grow without end); a block issued at once is BLOCK calls. All of a frame's
// blocks of a round follow each other, after a full collection when node runs with
// --expose-gc, so that the garbage a frame leaves is collected while its own calls run,
// as it is in a host, and not while another frame's do.
const BLOCK = 100;

async function measure({ rounds, frameCalls }) {
  const bench = loadFrames();
  const blockCalls = Math.min(frameCalls, BLOCK);
  const blocks = Math.ceil(frameCalls / blockCalls);
  const run = async (frame, atOnce) => {
    if (global.gc) global.gc();
    let ns = 0;
    for (let i = 0; i < blocks; i += 1) ns += await block(bench, frame, blockCalls, atOnce);
    return ns / 1000 / (blocks * blockCalls);
  };
  // Not counted: the first calls bind what is bound on first use and fill the caches.
  for (const frame of bench.frames) {
    await block(bench, frame, blockCalls, false);
    await block(bench, frame, blockCalls, true);
  }
  const perRound = [];
  for (let round = 1; round <= rounds; round += 1) {
    progress(`frame bench round ${round} of ${rounds}...`);
    const figures = {};
    for (const frame of bench.frames) figures[frame.name] = { one: await run(frame, false), atOnce: await run(frame, true) };
    perRound.push(figures);
  }
  const of = (name, key) => spread3(spread(perRound.map((round) => round[name][key])));
  const ratio = (name, key) => spread3(spread(perRound.map((round) => round[name][key] / round.textbook[key])));
  return {
    node: process.version,
    build: path.relative(path.join(__dirname, '..', '..'), bench.buildDir),
    buildType: buildType(bench.buildDir),
    cpu: pinnedCpu(),
    cores: os.availableParallelism(),
    rounds,
    calls: blocks * blockCalls,
    atOnce: blockCalls,
    frames: bench.frames.map(({ name }) => ({
      name,
      oneCallUs: of(name, 'one'),
      oneCallRatio: name === 'textbook' ? null : ratio(name, 'one'),
      atOnceUs: of(name, 'atOnce'),
      atOnceRatio: name === 'textbook' ? null : ratio(name, 'atOnce'),
    })),
  };
}

function formatTable(result) {
  const pinned = result.cpu === null ? `not pinned, ${result.cores} cores` : `pinned to CPU ${result.cpu}`;
  const lines = [
    `Job frame, JavaScript thread's CPU time: node ${result.node} on the simulated desktop, ${result.build}`
      + ` (${result.buildType || 'no build type'}), ${pinned}; ${result.rounds} round${result.rounds === 1 ? '' : 's'},`
      + ` ${result.calls} calls a round`,
    TABLE_HEAD,
  ];
  for (const frame of result.frames) {
    lines.push(`${TITLES[frame.name]}, per call`);
    lines.push(tableRow('one call at a time', frame.oneCallUs, formatDuration));
    if (frame.oneCallRatio) lines.push(tableRow('  ratio to the textbook frame', frame.oneCallRatio, formatNumber));
    lines.push(tableRow(`issued ${result.atOnce} at once, until all have settled`, frame.atOnceUs, formatDuration));
    if (frame.atOnceRatio) lines.push(tableRow('  ratio to the textbook frame', frame.atOnceRatio, formatNumber));
  }
  return `${lines.join('\n')}\n`;
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (error) {
    process.stderr.write(`${error.message}\n`);
    process.exitCode = 2;
    return;
  }
  try {
    const result = await measure(options);
    process.stdout.write(options.json ? `${JSON.stringify(result)}\n` : formatTable(result));
  } catch (error) {
    process.stderr.write(`${error.stack || error}\n`);
    process.exitCode = 1;
  }
}

if (require.main === module) main();

module.exports = { formatTable };
