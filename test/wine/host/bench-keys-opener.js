'use strict';
// Inside Velmora.exe, for the bench: one openPatient of keys-opener.node with the default
// options, timed on the clock that the stand-in's key times are read on.
// Input: { keysOpener (path of the .node file), marker, patientNumber }
// Output: { calledNs, settledNs } as decimal strings of process.hrtime.bigint(), or { error }.
const fs = require('node:fs');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const { openPatient } = require(input.keysOpener);

async function main() {
  // Not counted: a call that finds no window binds Node-API and sends no key.
  await openPatient('velmora bench: no such window', input.patientNumber).catch(() => {});
  const calledNs = process.hrtime.bigint();
  await openPatient(input.marker, input.patientNumber);
  const settledNs = process.hrtime.bigint();
  return { calledNs: String(calledNs), settledNs: String(settledNs) };
}

main().then(
  (result) => process.stdout.write(JSON.stringify(result)),
  (error) => process.stdout.write(JSON.stringify({ error: error.message })),
);
