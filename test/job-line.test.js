'use strict';
// The line of a module's calls: one at a time, in call order across the JavaScript
// environments of the process, each with its own outcome; a waiting call holds no thread
// of the host's pool, and the line goes on past a call that cannot start or whose
// environment is torn down.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { buildDir, load, winsim, calls, leftBehind, outcome } = require('./sim');
const { MEDISTAR, OTHER, medistarScene, keyDowns } = require('./medistar-fixture');

const keys = load('keys-opener');

const MARKER = 'Praxis';
const NOT_FOUND = "Medistar window not found (m42t.exe window with 'Praxis Nord' in its title)";
const SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;

test.afterEach(() => {
  assert.deepEqual(leftBehind(), {}, 'the simulated desktop shows resources left behind');
});

// A call from another JavaScript environment of the process, made when told to go.
function workerCall(marker, number) {
  const worker = new Worker(`
    const { parentPort, workerData } = require('node:worker_threads');
    const keys = require(workerData.module);
    parentPort.once('message', () => {
      keys.openPatient(workerData.marker, workerData.number).then(
        (value) => parentPort.postMessage({ value }),
        (error) => parentPort.postMessage({ error: error.message }));
    });
    parentPort.postMessage('ready');
  `, { eval: true, workerData: { module: path.join(buildDir, 'keys-opener.node'), marker, number } });
  const ready = new Promise((resolve) => worker.once('message', resolve));
  const result = ready.then(() => new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  }));
  return { ready, go: () => worker.postMessage('go'), result, done: result.then(() => worker.terminate()) };
}

test('overlapping calls run one at a time, in call order, each with its own outcome', async () => {
  const other = workerCall(MARKER, '444');
  await other.ready;
  // Every search after the first finds the user back in the other program, so every
  // job but the first saves, zeroes and restores the lock timeout again; a real pause in
  // each SendInput gives a second job every chance to cut in.
  winsim.reset(medistarScene({
    inputRealDelayMs: 5,
    events: [2, 3, 4, 5].map((nth) => ({ before: 'EnumWindows', nth, do: 'setForeground', window: OTHER })),
  }));
  const first = keys.openPatient(MARKER, '111');
  const notFound = outcome(keys.openPatient('Praxis Nord', '222'));
  assert.throws(() => keys.openPatient(MARKER), {
    name: 'TypeError', message: 'Expected (windowTitleMarker: string, patientNumber: string, options?: object)',
  });
  assert.throws(() => keys.openPatient(MARKER, '999', { get escapeCount() { throw new Error('no'); } }), {
    name: 'Error', message: 'no',
  });
  const third = keys.openPatient(MARKER, '333');
  other.go();

  assert.equal(await first, undefined);
  assert.deepEqual(await notFound, { error: NOT_FOUND });
  assert.equal(await third, undefined);
  assert.deepEqual(await other.result, { value: undefined });
  await other.done;

  const typedKeys = keyDowns();
  const blocks = typedKeys.match(/EE\d{3}R/g) ?? [];
  assert.equal(blocks.join(''), typedKeys, `keystrokes interleaved: ${typedKeys}`);
  // The worker's call was made after the main thread's, so it comes last.
  assert.deepEqual(blocks, ['EE111R', 'EE333R', 'EE444R']);

  // Save, zero, restore: never a second save before the restore.
  const lockTimeout = calls('SystemParametersInfoW').map((e) => (e.action === SPI_GETFOREGROUNDLOCKTIMEOUT
    ? `get ${e.value}` : `set ${e.value}`));
  assert.deepEqual(lockTimeout, Array(3).fill(['get 200000', 'set 0', 'set 200000']).flat());
});

function busy(ms) {
  const end = Date.now() + ms;
  while (Date.now() < end);
}

test('a call made while an earlier call completes still gets its turn', { timeout: 10000 }, async () => {
  // The first call fails at once; while the second runs, its completion makes two more
  // calls, and the JavaScript thread is kept busy so that the first call's leftovers are
  // cleaned up only after the later calls have joined the line.
  winsim.reset(medistarScene({ inputRealDelayMs: 5 }));
  const later = [];
  const first = outcome(keys.openPatient('Praxis Nord', '111')).then((result) => {
    later.push(keys.openPatient(MARKER, '333'), keys.openPatient(MARKER, '444'));
    return result;
  });
  const second = keys.openPatient(MARKER, '222');
  busy(100);
  assert.deepEqual(await first, { error: NOT_FOUND });
  assert.equal(await second, undefined);
  assert.deepEqual(await Promise.all(later), [undefined, undefined]);
  assert.equal(keyDowns(), 'EE222REE333REE444R');
});

test('calls waiting in a worker that is torn down do not hold up the calls after them', { timeout: 10000 }, async () => {
  const worker = new Worker(`
    const { parentPort, workerData } = require('node:worker_threads');
    const keys = require(workerData.module);
    parentPort.once('message', () => {
      keys.openPatient(workerData.marker, '444');
      keys.openPatient(workerData.marker, '555');
      parentPort.postMessage('called');
    });
    parentPort.postMessage('ready');
  `, { eval: true, workerData: { module: path.join(buildDir, 'keys-opener.node'), marker: MARKER } });
  await new Promise((resolve) => worker.once('message', resolve));
  // Real pauses keep the first call running while the worker's calls wait behind it.
  winsim.reset(medistarScene({ foreground: MEDISTAR, inputRealDelayMs: 20 }));
  const first = keys.openPatient(MARKER, '111');
  worker.postMessage('go');
  await new Promise((resolve) => worker.once('message', resolve));
  await worker.terminate();
  assert.equal(await first, undefined);
  assert.equal(await keys.openPatient(MARKER, '333'), undefined);
  assert.equal(keyDowns(), 'EE111REE333R');
});

// Runs a case of job-line-child.js in a process of its own; a case that does not end
// within the limit has stopped for good (its calls each end within a second).
function inChild(name, env = {}) {
  const child = spawnSync(process.execPath, [path.join(__dirname, 'job-line-child.js'), name], {
    env: { ...process.env, ...env }, encoding: 'utf8', timeout: 30000,
  });
  assert.equal(child.signal, null, `the case never ended: ${child.stderr}`);
  assert.equal(child.status, 0, child.stderr);
  return JSON.parse(child.stdout);
}

test('the line goes on past a waiting call that is handed its turn and cannot start', () => {
  assert.deepEqual(inChild('turn handed to a Worker torn down'), {
    exitCode: 1,
    outcomes: [{}, {}],
    after: {},
    typed: ['111', '222', '333'],
    leftBehind: {},
  });
});

test('a waiting call holds no thread of the pool', () => {
  // With two threads in the pool, one held by a keys-opener call that hangs and three
  // more keys-opener calls waiting behind it, a title-probe call still finds a thread.
  assert.deepEqual(inChild('probe while calls wait', { UV_THREADPOOL_SIZE: '2' }), {
    probed: true,
    heldDuringProbe: 1,
    outcomes: [{}, {}, {}, {}],
    typed: ['111', '222', '333', '444'],
    leftBehind: {},
  });
});
