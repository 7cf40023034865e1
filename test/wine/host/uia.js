'use strict';
// Inside Velmora.exe: uia-opener's argument check and the outcome of one openPatient.
// Input: { windowTitlePrefix, patientNumber }
const fs = require('node:fs');

const loadedBinaries = require('./loaded-binaries');
const uiaOpener = require('uia-opener');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

async function main() {
  let typeError;
  try {
    uiaOpener.openPatient(input.windowTitlePrefix);
    typeError = { thrown: false };
  } catch (error) {
    typeError = { name: error.constructor.name, message: error.message };
  }
  let outcome;
  try {
    const value = await uiaOpener.openPatient(input.windowTitlePrefix, input.patientNumber);
    outcome = { resolved: value === undefined ? 'undefined' : JSON.stringify(value) };
  } catch (error) {
    outcome = { rejected: error.message };
  }
  process.stdout.write(JSON.stringify({ typeError, ...outcome, binaries: loadedBinaries() }));
}

main();
