'use strict';
// What the Medistar modules cost, measured in the host Velmora.exe under Wine against the
// Medistar stand-in. Prints figures and asserts nothing about them.
//   npm run bench [-- --rounds N] [--calls N] [--windows N,N,...] [--json]
// (scripts/bench.js checks the arguments, builds, then runs this file.)
// title-probe, for each count of other windows on the desktop, once with them in front of
// Medistar's windows and once behind, in one host process each: a call awaited one after
// another; the same search made synchronously by title-probe-sync.node; their ratio; the
// time a call holds the JavaScript thread when many are issued at once. keys-opener: a
// run with the default options against the pauses those options make, and the time from
// the call to the first key arriving at the stand-in. Each figure is given as minimum,
// median and maximum over the rounds, to three significant digits.
const os = require('node:os');
const path = require('node:path');

const wine = require('./harness');

const PATIENT_NUMBER = '40213';
const PATIENT_TITLE = `T1 Patient ${PATIENT_NUMBER} - MEDISTAR`;
const PRACTICE_TITLE = 'M42 Praxis Sonnenhof - MEDISTAR';
const MARKER = 'Praxis Sonnenhof';
const KEYS_OF_PATIENT = ['escape', 'escape', ...[...PATIENT_NUMBER].map((digit) => `char ${digit}`), 'enter'];
// keys-opener's defaults and its fixed pause before Enter; the window is neither
// minimised nor behind another, so there is no pause after a restore.
const DEFAULT_OPTIONS = { escapeDelayMs: 400, afterEscapeDelayMs: 600, interKeyDelayMs: 25, escapeCount: 2 };
const BEFORE_ENTER_MS = 200;
const TITLE_PROBE_SYNC = wine.toWindowsPath(path.join(wine.PROGRAMS_DIR, 'title-probe-sync.node'));

const USAGE = 'usage: npm run bench -- [--rounds N] [--calls N] [--windows N,N,...] [--json]';
const DEFAULTS = { rounds: 10, calls: 20, windows: [1, 200, 1000], json: false };

function parseArgs(argv) {
  const options = { ...DEFAULTS };
  const count = (text, least) => {
    if (!/^\d+$/.test(text || '') || Number(text) < least) throw new Error(USAGE);
    return Number(text);
  };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    if (arg === '--json') {
      options.json = true;
    } else if (arg === '--rounds' || arg === '--calls') {
      i += 1;
      options[arg.slice(2)] = count(argv[i], 1);
    } else if (arg === '--windows') {
      i += 1;
      options.windows = (argv[i] || '').split(',').map((text) => count(text, 0));
    } else {
      throw new Error(USAGE);
    }
  }
  return options;
}

function pausesMs({ escapeDelayMs, afterEscapeDelayMs, interKeyDelayMs, escapeCount }, typedUnits) {
  return (escapeCount - 1) * escapeDelayMs + afterEscapeDelayMs + typedUnits * interKeyDelayMs + BEFORE_ENTER_MS;
}

function spread(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { min: sorted[0], median, max: sorted[sorted.length - 1] };
}

function progress(text) {
  process.stderr.write(`${text}\n`);
}

// Three significant digits: more would be noise between runs, and fewer to read.
function round3(value) {
  return Number(value.toPrecision(3));
}

// A duration given in µs, as three significant digits in µs below 10 ms and in ms from
// there on.
function formatDuration(us) {
  // Rounded first, so that 9999 µs reads 10.0 ms and not 10000 µs.
  return Math.abs(round3(us)) < 10000 ? `${formatNumber(us)} µs` : `${formatNumber(us / 1000)} ms`;
}

// Three significant digits without an exponent: 0.563, 12.3, 1330.
function formatNumber(value) {
  const rounded = round3(value);
  if (rounded === 0) return '0';
  const decimals = 2 - Math.floor(Math.log10(Math.abs(rounded)));
  return decimals > 0 ? rounded.toFixed(decimals) : String(rounded);
}

function spread3({ min, median, max }) {
  return { min: round3(min), median: round3(median), max: round3(max) };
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
// front, as after the user has just looked at it.
async function keysOpenerRun() {
  const medistar = await wine.startStandIn('m42t', [{ title: PRACTICE_TITLE, kind: 'sizing' }], { keyTimes: true });
  try {
    const result = await wine.runInHost('bench-keys-opener.js', {
      keysOpener: wine.addon('keys-opener'),
      marker: MARKER,
      patientNumber: PATIENT_NUMBER,
    });
    if (result.error) throw new Error(`keys-opener in Velmora.exe: ${result.error}`);
    await medistar.waitForEvent((line) => line.startsWith('patient '));
    const keys = medistar.keyTimes();
    const received = keys.map((key) => key.event);
    if (received.join('\n') !== KEYS_OF_PATIENT.join('\n')) {
      throw new Error(`the stand-in received ${JSON.stringify(received)} instead of ${JSON.stringify(KEYS_OF_PATIENT)}`);
    }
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
  const pauses = pausesMs(DEFAULT_OPTIONS, PATIENT_NUMBER.length);
  result.keysOpener = {
    typed: PATIENT_NUMBER,
    pausesMs: pauses,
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
  // format gives a cell's text from a figure's value.
  const row = (label, figure, format) => {
    const cells = [figure.min, figure.median, figure.max].map((value) => format(value).padStart(10));
    rows.push(`  ${label.padEnd(50)}${cells.join('')}`);
  };
  const us = formatDuration;
  const ms = (value) => formatDuration(value * 1000);
  const lines = [
    `Velmora.exe (Windows node ${result.host}) under ${result.wine}, ${result.cores} cores;`
      + ` ${result.rounds} round${result.rounds === 1 ? '' : 's'}, title-probe ${result.calls} calls a round`,
    `${''.padEnd(52)}${'min'.padStart(10)}${'median'.padStart(10)}${'max'.padStart(10)}`,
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
  row('beyond the pauses', keys.beyondPausesMs, ms);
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
