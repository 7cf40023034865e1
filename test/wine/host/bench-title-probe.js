'use strict';
// Inside Velmora.exe, for the bench: getOpenedWindowTitle() of title-probe.node, awaited
// one call after another and issued many at once, beside the same search made
// synchronously by the bench's title-probe-sync.node, in rounds.
// Input: { titleProbe, titleProbeSync (paths of the .node files), expectedTitle, rounds, calls }
// Output per round, in microseconds per call: awaited, sync, and jsThread (the time a
// call holds the JavaScript thread until it has returned its Promise).
const fs = require('node:fs');

const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const { getOpenedWindowTitle } = require(input.titleProbe);
const { getOpenedWindowTitleSync } = require(input.titleProbeSync);

const now = process.hrtime.bigint;
const perCallUs = (start, end, calls) => Number(end - start) / 1000 / calls;

// A figure of a search that went wrong would mean nothing.
function check(title) {
  if (title !== input.expectedTitle) {
    throw new Error(`the search gave ${JSON.stringify(title)} instead of ${JSON.stringify(input.expectedTitle)}`);
  }
}

async function awaited(calls) {
  const start = now();
  for (let i = 0; i < calls; i += 1) check(await getOpenedWindowTitle());
  return perCallUs(start, now(), calls);
}

function sync(calls) {
  const start = now();
  for (let i = 0; i < calls; i += 1) check(getOpenedWindowTitleSync());
  return perCallUs(start, now(), calls);
}

async function issuedAtOnce(calls) {
  const promises = new Array(calls);
  const start = now();
  for (let i = 0; i < calls; i += 1) promises[i] = getOpenedWindowTitle();
  const end = now();
  (await Promise.all(promises)).forEach(check);
  return perCallUs(start, end, calls);
}

async function main() {
  // Not counted: the first calls bind Node-API and fill the caches.
  await awaited(10);
  sync(10);
  await issuedAtOnce(10);
  const rounds = [];
  for (let round = 0; round < input.rounds; round += 1) {
    rounds.push({
      awaited: await awaited(input.calls),
      sync: sync(input.calls),
      jsThread: await issuedAtOnce(input.calls),
    });
  }
  return { host: process.version, rounds };
}

main().then(
  (result) => process.stdout.write(JSON.stringify(result)),
  (error) => process.stdout.write(JSON.stringify({ error: error.message })),
);
