'use strict';
// What the Medistar modules cost, measured in the host Velmora.exe under Wine against the
// Medistar stand-in. Prints figures and asserts nothing about them.
//   node test/wine/bench.js [--rounds N] [--calls N] [--windows N,N,...] [--json]
// (npm run bench, scripts/bench.js, checks the arguments, builds, runs the frame bench and
// then this file; the other arguments of its usage are the frame bench's.)
// title-probe, for each count of other windows on the desktop, once with them in front of
// Medistar's windows and once behind, in one host process each: a call awaited one after
// another; the same search made synchronously by title-probe-sync.node; their ratio; the
// time a call holds the JavaScript thread when many are issued at once. keys-opener: a
// run with the default options against the pauses those options make, the number of
// foreground tests the call makes (one more run, traced), and the time from the call to
// the first key arriving at the stand-in. Each figure is given as minimum,
// median and maximum over the rounds, to three significant digits.
const os = require('node:os');
const path = require('node:path');

const wine = require('./harness');
const {
  USAGE, parseArgs, spread, spread3, formatNumber, formatDuration, tableRow, TABLE_HEAD,
} = require('../bench/figures');

const PATIENT_NUMBER = '40213';
const PATIENT_TITLE = `T1 Patient ${PATIENT_NUMBER} - MEDISTAR`;
const PRACTICE_TITLE = 'M42 Praxis Sonnenhof - MEDISTAR';
const MARKER = 'Praxis Sonnenhof';
const KEYS_OF_PATIENT = ['escape', 'escape', ...[...PATIENT_NUMBER].map((digit) => `char ${digit}`), 'enter'];
// keys-opener's defaults and its fixed pause before Enter; the window is neither
// minimised nor behind another, so there is no pause after a restore.
const DEFAULT_OPTIONS = { escapeDelayMs: 400, afterEscapeDelayMs: 600, interKeyDelayMs: 25, escapeCount: 2 };
const BEFORE_ENTER_MS = 200;
// The call's foreground tests, each of which asks GetForegroundWindow first, are counted
// in Wine's relay trace of the host, kept to that one function by the prefix's
// RelayInclude; the call made first, which finds no window, makes none.
const RELAY_KEY = 'HKCU\\Software\\Wine\\Debug';
const FOREGROUND_TEST = /:Call user32\.GetForegroundWindow\(/;
const TITLE_PROBE_SYNC = wine.toWindowsPath(path.join(wine.PROGRAMS_DIR, 'title-probe-sync.node'));

function progress(text) {
  process.stderr.write(`${text}\n`);
}

function pausesMs({ escapeDelayMs, afterEscapeDelayMs, interKeyDelayMs, escapeCount }, typedUnits) {
  return (escapeCount - 1) * escapeDelayMs + afterEscapeDelayMs + typedUnits * interKeyDelayMs + BEFORE_ENTER_MS;
}

// Medistar's patient window behind its practice window, and the other windows either in
// front of both or behind both: hidden, with a sizing border and a title. In front, the
// search reads the style and the title of each before it comes to Medistar's; behind, it
// stops at Medistar's. A window opened later lies in front of those opened before it, so
// the program started last is in front.
async function titleProbeFigures(windows, others, { rounds, calls }) {
  // Generous: a search reads the style and title of every window, a few hundred
  // microseconds each at worst.
  const timeoutMs = 60000 + rounds * calls * 3 * (2 + windows * 0.3);
  const started = [];
  const startMedistar = async () => started.push(await wine.startStandIn('m42t', [
    { title: PATIENT_TITLE, kind: 'sizing' }, { title: PRACTICE_TITLE, kind: 'sizing' },
  ], { lifetimeMs: timeoutMs }));
  const startCrowd = async () => {
    if (windows === 0) return;
    const crowd = Array.from({ length: windows }, (_, i) => ({ title: `Window ${i + 1} of another program`, kind: 'hidden' }));
    started.push(await wine.startStandIn('window-crowd', crowd, { lifetimeMs: timeoutMs }));
  };
  try {
    if (others === 'in front') {
      await startMedistar();
      await startCrowd();
    } else {
      await startCrowd();
      await startMedistar();
    }
    const result = await wine.runInHost('bench-title-probe.js', {
      titleProbe: wine.addon('title-probe'),
      titleProbeSync: TITLE_PROBE_SYNC,
      expectedTitle: PATIENT_TITLE,
      rounds,
      calls,
    }, { timeoutMs });
    if (result.error) throw new Error(`title-probe in Velmora.exe: ${result.error}`);
    return {
      host: result.host,
      figures: {
        windows,
        others,
        awaitedUs: spread3(spread(result.rounds.map((round) => round.awaited))),
        syncUs: spread3(spread(result.rounds.map((round) => round.sync))),
        ratio: spread3(spread(result.rounds.map((round) => round.awaited / round.sync))),
        jsThreadUs: spread3(spread(result.rounds.map((round) => round.jsThread))),
      },
    };
  } finally {
    for (const standIn of started) await standIn.stop();
  }
}

// A fresh stand-in for each run, so that every run starts with Medistar's window in
// front, as after the user has just looked at it. A traced run counts the call's
// foreground tests instead of timing it (the trace slows every call it counts).
async function keysOpenerRun({ traced = false } = {}) {
  const medistar = await wine.startStandIn('m42t', [{ title: PRACTICE_TITLE, kind: 'sizing' }], { keyTimes: true });
  try {
    const input = { keysOpener: wine.addon('keys-opener'), marker: MARKER, patientNumber: PATIENT_NUMBER };
    let result;
    let trace = '';
    if (traced) {
      ({ value: result, stderr: trace } = await wine.runInHostTraced('bench-keys-opener.js', input, '+relay'));
    } else {
      result = await wine.runInHost('bench-keys-opener.js', input);
    }
    if (result.error) throw new Error(`keys-opener in Velmora.exe: ${result.error}`);
    await medistar.waitForEvent((line) => line.startsWith('patient '));
    const keys = medistar.keyTimes();
    const received = keys.map((key) => key.event);
    if (received.join('\n') !== KEYS_OF_PATIENT.join('\n')) {
      throw new Error(`the stand-in received ${JSON.stringify(received)} instead of ${JSON.stringify(KEYS_OF_PATIENT)}`);
    }
    if (traced) return { foregroundTests: trace.split('\n').filter((line) => FOREGROUND_TEST.test(line)).length };
    const calledNs = Number(result.calledNs);
    const settledNs = Number(result.settledNs);
    // The first key goes out after the call and well before the Promise settles; a time
    // outside would mean that the two sides did not read the same clock.
    if (!(keys[0].ns >= calledNs && keys[0].ns <= settledNs)) {
      throw new Error("the stand-in's key times and the host's clock do not agree");
    }
    return { runMs: (settledNs - calledNs) / 1e6, firstKeyMs: (keys[0].ns - calledNs) / 1e6 };
  } finally {
    await medistar.stop();
  }
}

// The foreground tests of a keys-opener call, counted in Wine's relay trace of the host;
// the prefix's RelayInclude is set only while it runs.
async function countForegroundTests() {
  await wine.run('wine', ['reg', 'add', RELAY_KEY, '/v', 'RelayInclude', '/t', 'REG_SZ', '/d', 'user32.GetForegroundWindow', '/f'],
    { timeoutMs: 60000 });
  try {
    return (await keysOpenerRun({ traced: true })).foregroundTests;
  } finally {
    await wine.run('wine', ['reg', 'delete', RELAY_KEY, '/v', 'RelayInclude', '/f'], { timeoutMs: 60000 });
  }
}

async function measure(options) {
  const version = await wine.run('wine', ['--version'], { timeoutMs: 30000 });
  const result = {
    wine: version.stdout.trim(),
    host: null,
    cores: os.availableParallelism(),
    rounds: options.rounds,
    calls: options.calls,
    titleProbe: [],
    keysOpener: null,
  };
  for (const windows of options.windows) {
    // Without other windows there is no behind.
    for (const others of windows === 0 ? ['in front'] : ['in front', 'behind']) {
      progress(`title-probe with ${windows} other window${windows === 1 ? '' : 's'} ${others}...`);
      const { host, figures } = await titleProbeFigures(windows, others, options);
      result.host = host;
      result.titleProbe.push(figures);
    }
  }
  const runs = [];
  for (let round = 1; round <= options.rounds; round += 1) {
    progress(`keys-opener run ${round} of ${options.rounds}...`);
    runs.push(await keysOpenerRun());
  }
  progress('keys-opener run with its foreground tests traced...');
  const foregroundTests = await countForegroundTests();
  const pauses = pausesMs(DEFAULT_OPTIONS, PATIENT_NUMBER.length);
  result.keysOpener = {
    typed: PATIENT_NUMBER,
    pausesMs: pauses,
    foregroundTests,
    runMs: spread3(spread(runs.map((run) => run.runMs))),
    ratio: spread3(spread(runs.map((run) => run.runMs / pauses))),
    // The ratio comes to 1.00 at three digits; what the call adds shows here.
    beyondPausesMs: spread3(spread(runs.map((run) => run.runMs - pauses))),
    firstKeyMs: spread3(spread(runs.map((run) => run.firstKeyMs))),
  };
  return result;
}

function formatTable(result) {
  const rows = [];
  const row = (label, figure, format) => rows.push(tableRow(label, figure, format));
  const us = formatDuration;
  const ms = (value) => formatDuration(value * 1000);
  const lines = [
    `Velmora.exe (Windows node ${result.host}) under ${result.wine}, ${result.cores} cores;`
      + ` ${result.rounds} round${result.rounds === 1 ? '' : 's'}, title-probe ${result.calls} calls a round`,
    TABLE_HEAD,
  ];
  for (const figures of result.titleProbe) {
    rows.length = 0;
    row('awaited one after another', figures.awaitedUs, us);
    row('the same search synchronously, bare calls', figures.syncUs, us);
    row('ratio awaited / synchronous', figures.ratio, formatNumber);
    row('JavaScript thread per call, issued at once', figures.jsThreadUs, us);
    const other = `${figures.windows} other window${figures.windows === 1 ? '' : 's'}`;
    const where = figures.others === 'in front' ? 'in front of' : 'behind';
    lines.push(`title-probe getOpenedWindowTitle(), ${other} ${where} Medistar's, per call`, ...rows);
  }
  const keys = result.keysOpener;
  rows.length = 0;
  row('call to settled Promise', keys.runMs, ms);
  row(`ratio to the ${keys.pausesMs} ms of pauses of the options`, keys.ratio, formatNumber);
  row(`beyond the pauses, with ${keys.foregroundTests} foreground tests`, keys.beyondPausesMs, ms);
  row('call to the first key at the stand-in', keys.firstKeyMs, ms);
  lines.push(`keys-opener openPatient(), default options, ${keys.typed.length} digits`, ...rows);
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
  progress('Preparing Wine (the first run makes a prefix and fetches node.exe)...');
  try {
    await wine.setUp();
    const result = await measure(options);
    process.stdout.write(options.json ? `${JSON.stringify(result)}\n` : formatTable(result));
  } catch (error) {
    process.stderr.write(`${error.stack || error}\n`);
    process.exitCode = 1;
  } finally {
    await wine.tearDown();
  }
}

if (require.main === module) main();

module.exports = { USAGE, formatNumber, formatDuration, formatTable, parseArgs };
