'use strict';
// Inside Velmora.exe: keys-opener's openPatient, then title-probe's answer.
// Input: { keysOpener, titleProbe (paths of the .node files), marker, patientNumber, options }
// The stand-in opens its patient window once Enter has arrived, after openPatient has
// resolved, so the title is polled for a bounded time instead of being read once.
const fs = require('node:fs');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const keysOpener = require(input.keysOpener);
const titleProbe = require(input.titleProbe);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  let outcome;
  try {
    const value = await keysOpener.openPatient(input.marker, input.patientNumber, input.options);
    outcome = { resolved: value === undefined ? 'undefined' : JSON.stringify(value) };
  } catch (error) {
    outcome = { rejected: error.message };
  }
  let title = await titleProbe.getOpenedWindowTitle();
  const deadline = Date.now() + 5000;
  while (title === null && outcome.resolved && Date.now() < deadline) {
    await sleep(100);
    title = await titleProbe.getOpenedWindowTitle();
  }
  process.stdout.write(JSON.stringify({ ...outcome, title }));
}

main();
