'use strict';
// The story of the Medistar modules on Wine's desktop, with the Windows build in the
// host Velmora.exe: the Medistar stand-in starts, keys-opener's openPatient makes it show
// a patient, and title-probe's getOpenedWindowTitle() tells which one.
//   npm run demo   (builds the Windows modules and runs this under xvfb-run)
const wine = require('./harness');

const PRACTICE_TITLE = 'M42 Praxis Sonnenhof - MEDISTAR';
const MARKER = 'Praxis Sonnenhof';
const PATIENT_NUMBER = '40213';

async function main() {
  console.log('Preparing Wine (the first run makes a prefix and fetches node.exe)...');
  await wine.setUp();
  const medistar = await wine.startStandIn('m42t', [{ title: PRACTICE_TITLE, kind: 'sizing' }]);
  console.log(`Medistar stand-in m42t.exe is running: "${PRACTICE_TITLE}"`);

  const host = await wine.runInHost('open-patient.js', {
    keysOpener: wine.addon('keys-opener'),
    titleProbe: wine.addon('title-probe'),
    marker: MARKER,
    patientNumber: PATIENT_NUMBER,
    options: {},
  });
  if (host.resolved) await medistar.waitForEvent((line) => line.startsWith('patient '));
  const outcome = host.resolved ? 'resolved' : `rejected: ${host.rejected}`;
  console.log(`Velmora.exe: openPatient(${JSON.stringify(MARKER)}, ${JSON.stringify(PATIENT_NUMBER)}) ${outcome}`);
  console.log(`Medistar received: ${medistar.events().join(', ')}`);
  console.log(`Velmora.exe: getOpenedWindowTitle() resolved with ${JSON.stringify(host.title)}`);
}

main()
  .catch((error) => {
    console.error(error.stack || String(error));
    process.exitCode = 1;
  })
  .finally(() => wine.tearDown());
