'use strict';
// What the Medistar modules cost, measured in the host Velmora.exe under Wine against the
// Medistar stand-in. Prints figures and asserts nothing about them.
//   npm run bench [-- --rounds N] [--calls N] [--windows N,N,...] [--json]
// title-probe, for each count of other windows on the desktop, in one host process: a
// call awaited one after another; the same search made synchronously by
// title-probe-sync.node; their ratio; the time a call holds the JavaScript thread when
// many are issued at once. keys-opener: a run with the default options against the
// pauses those options make, and the time from the call to the first key arriving at the
// stand-in. Each figure is given as minimum, median and maximum over the rounds.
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

// Medistar's patient window behind its practice window, and in front of both the other
// windows: hidden, with a sizing border and a title, so that the search reads the style
// and the title of each before it comes to Medistar's.
async function titleProbeFigures(windows, { rounds, calls }) {
  // Generous: a search reads the style and title of every window, a few hundred
  // microseconds each at worst.
  const timeoutMs = 60000 + rounds * calls * 3 * (2 + windows * 0.3);
  const started = [];
  try {
    started.push(await wine.startStandIn('m42t', [
      { title: PATIENT_TITLE, kind: 'sizing' }, { title: PRACTICE_TITLE, kind: 'sizing' },
    ], { lifetimeMs: timeoutMs }));
    if (windows > 0) {
      const crowd = Array.from({ length: windows }, (_, i) => ({ title: `Window ${i + 1} of another program`, kind: 'hidden' }));
      started.push(await wine.startStandIn('window-crowd', crowd, { lifetimeMs: timeoutMs }));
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
        awaitedUs: spread(result.rounds.map((round) => round.awaited)),
        syncUs: spread(result.rounds.map((round) => round.sync)),
        ratio: spread(result.rounds.map((round) => round.awaited / round.sync)),
        jsThreadUs: spread(result.rounds.map((round) => round.jsThread)),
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
    progress(`title-probe with ${windows} other window${windows === 1 ? '' : 's'}...`);
    const { host, figures } = await titleProbeFigures(windows, options);
    result.host = host;
    result.titleProbe.push(figures);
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
    runMs: spread(runs.map((run) => run.runMs)),
    ratio: spread(runs.map((run) => run.runMs / pauses)),
    firstKeyMs: spread(runs.map((run) => run.firstKeyMs)),
  };
  return result;
}

function formatTable(result) {
  const rows = [];
  const row = (label, unit, figure, digits) => {
    const cells = [figure.min, figure.median, figure.max].map((value) => value.toFixed(digits).padStart(10));
    rows.push(`  ${label.padEnd(44)}${unit.padEnd(6)}${cells.join('')}`);
  };
  const lines = [
    `Velmora.exe (Windows node ${result.host}) under ${result.wine}, ${result.cores} cores;`
      + ` ${result.rounds} round${result.rounds === 1 ? '' : 's'}, title-probe ${result.calls} calls a round`,
    `${''.padEnd(52)}${'min'.padStart(10)}${'median'.padStart(10)}${'max'.padStart(10)}`,
  ];
  for (const figures of result.titleProbe) {
    rows.length = 0;
    row('awaited one after another', 'µs', figures.awaitedUs, 1);
    row('the same search synchronously, bare calls', 'µs', figures.syncUs, 1);
    row('ratio awaited / synchronous', '', figures.ratio, 3);
    row('JavaScript thread per call, issued at once', 'µs', figures.jsThreadUs, 2);
    const other = `${figures.windows} other window${figures.windows === 1 ? '' : 's'}`;
    lines.push(`title-probe getOpenedWindowTitle(), ${other} in front of Medistar's, per call`, ...rows);
  }
  const keys = result.keysOpener;
  rows.length = 0;
  row('call to settled Promise', 'ms', keys.runMs, 1);
  row(`ratio to the ${keys.pausesMs} ms of pauses of the options`, '', keys.ratio, 4);
  row('call to the first key at the stand-in', 'ms', keys.firstKeyMs, 2);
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

module.exports = { formatTable };
