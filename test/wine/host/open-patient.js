'use strict';
// Inside Velmora.exe: keys-opener's argument check, its openPatient, then title-probe's
// answer. Input: { marker, patientNumber, options }
// The stand-in opens its patient window once Enter has arrived, after openPatient has
// resolved, so the title is polled for a bounded time instead of being read once.
const fs = require('node:fs');

const loadedBinaries = require('./loaded-binaries');
const keysOpener = require('keys-opener');
const titleProbe = require('title-probe');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  let typeError;
  try {
    keysOpener.openPatient(input.marker);
    typeError = { thrown: false };
  } catch (error) {
    typeError = { name: error.constructor.name, message: error.message };
  }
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
  process.stdout.write(JSON.stringify({ typeError, ...outcome, title, binaries: loadedBinaries() }));
}

main();
