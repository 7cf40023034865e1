'use strict';
// Inside Velmora.exe: a Worker terminated while its keys-opener call runs, a Worker
// terminated while it calls title-probe in a loop, then a call of the main thread.
// Input: { keysOpener, titleProbe, marker, workerNumber, mainNumber, slowOptions, options }
const fs = require('node:fs');
const { Worker } = require('node:worker_threads');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

// Terminates the Worker as soon as it says it has called; resolves with its exit code
// once it has gone.
function terminatedWhileCalling(body) {
  const worker = new Worker(`
    const { parentPort, workerData: input } = require('node:worker_threads');
    ${body}
  `, { eval: true, workerData: input });
  return new Promise((resolve, reject) => {
    worker.once('error', reject);
    worker.once('message', () => resolve(worker.terminate()));
  });
}

async function main() {
  const keysWorker = await terminatedWhileCalling(`
    const keys = require(input.keysOpener);
    keys.openPatient(input.marker, input.workerNumber, input.slowOptions);
    parentPort.postMessage('called');
  `);
  const probeWorker = await terminatedWhileCalling(`
    const probe = require(input.titleProbe);
    parentPort.postMessage('calling');
    for (;;) probe.getOpenedWindowTitle();
  `);
  const keysOpener = require(input.keysOpener);
  let outcome;
  try {
    const value = await keysOpener.openPatient(input.marker, input.mainNumber, input.options);
    outcome = { resolved: value === undefined ? 'undefined' : JSON.stringify(value) };
  } catch (error) {
    outcome = { rejected: error.message };
  }
  process.stdout.write(JSON.stringify({ keysWorker, probeWorker, ...outcome }));
}

main();
