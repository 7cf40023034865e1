'use strict';
// Runs one case of the job line in a process of its own and prints what came of it as
// JSON: a case whose line stops would otherwise leave the test process waiting for ever,
// and the size of the host's pool can be chosen only before a process starts.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { buildDir, load, winsim, untilHeld, leftBehind } = require('./sim');
const { medistar, PATIENT_TITLE, numbersTyped } = require('./medistar-fixture');

const keys = load('keys-opener');
const call = (number) => keys.openPatient('MEDISTAR', number, { escapeCount: 1 })
  .then((value) => ({ value }), (error) => ({ error: error.message }));

const cases = {
  // One keys-opener call hangs and three wait behind it; a title-probe call then needs
  // a thread of the pool.
  async 'probe while calls wait'() {
    const probe = load('title-probe');
    winsim.reset({ ...medistar(), hangs: [{ call: 'EnumWindows', nth: 1 }] });
    const calls = ['111', '222', '333', '444'].map(call);
    await untilHeld(1);
    const title = await probe.getOpenedWindowTitle();
    const heldDuringProbe = winsim.held();
    winsim.release();
    return { probed: title === PATIENT_TITLE, heldDuringProbe, outcomes: await Promise.all(calls) };
  },

  // The Worker's call is next when the running call ends, but the Worker's thread is
  // blocked; the Worker is terminated while the line waits for it to take the turn, so
  // the turn comes back to the line unstarted.
  async 'turn handed to a Worker torn down'() {
    const worker = new Worker(`
      const { parentPort, workerData } = require('node:worker_threads');
      const keys = require(workerData.module);
      parentPort.once('message', (wake) => {
        keys.openPatient('MEDISTAR', '444', { escapeCount: 1 });
        parentPort.postMessage('called');
        Atomics.wait(new Int32Array(wake), 0, 0);
      });
      parentPort.postMessage('ready');
    `, { eval: true, workerData: { module: path.join(buildDir, 'keys-opener.node') } });
    const message = () => new Promise((resolve) => worker.once('message', resolve));
    await message();
    winsim.reset({ ...medistar(), hangs: [{ call: 'EnumWindows', nth: 1 }] });
    const first = call('111');
    await untilHeld(1);
    const called = message();
    worker.postMessage(new SharedArrayBuffer(4));
    await called;
    const behind = call('222');
    winsim.release();
    // The first call's last act is its Enter; its thread hands the turn on right after
    // and waits a second of real time for the Worker to take it. The Worker is torn
    // down well inside that second, so the turn comes back rather than runs out.
    while (!numbersTyped().includes('111')) await new Promise((resolve) => setImmediate(resolve));
    await new Promise((resolve) => setTimeout(resolve, 100));
    const exitCode = await worker.terminate();
    const outcomes = await Promise.all([first, behind]);
    const after = await call('333');
    return { exitCode, outcomes, after };
  },
};

cases[process.argv[2]]().then((result) => {
  process.stdout.write(JSON.stringify({ ...result, typed: numbersTyped(), leftBehind: leftBehind() }));
});
