'use strict';
// The story of the Medistar modules on Wine's desktop, with the module packages installed
// into an application folder and required by name in the host Velmora.exe: the Medistar
// stand-in starts, keys-opener's openPatient makes it show a patient, and title-probe's
// getOpenedWindowTitle() tells which one.
//   npm run demo   (builds the Windows modules and their packages, runs this under xvfb-run)
const wine = require('./harness');

const PRACTICE_TITLE = 'M42 Praxis Sonnenhof - MEDISTAR';
const MARKER = 'Praxis Sonnenhof';
const PATIENT_NUMBER = '40213';

async function main() {
  console.log('Preparing Wine (the first run makes a prefix and fetches node.exe) and installing the packages...');
  await wine.setUp({ hosts: [wine.DEFAULT_HOST_VERSION] });
  const medistar = await wine.startStandIn('m42t', [{ title: PRACTICE_TITLE, kind: 'sizing' }]);
  console.log(`Medistar stand-in m42t.exe is running: "${PRACTICE_TITLE}"`);

  const host = await wine.runInHost('open-patient.js', {
    marker: MARKER,
    patientNumber: PATIENT_NUMBER,
    options: {},
  });
  if (host.resolved) await medistar.waitForEvent((line) => line.startsWith('patient '));
  const outcome = host.resolved ? 'resolved' : `rejected: ${host.rejected}`;
  console.log(`Velmora.exe: openPatient(${JSON.stringify(MARKER)}, ${JSON.stringify(PATIENT_NUMBER)}) ${outcome}`);
  console.log(`Medistar received: ${medistar.events().join(', ')}`);
  console.log(`Velmora.exe: getOpenedWindowTitle() resolved with ${JSON.stringify(host.title)}`);
  console.log(`Velmora.exe (node.exe ${wine.DEFAULT_HOST_VERSION}) loaded ${host.binaries.join(', ')}`);
}

main()
  .catch((error) => {
    console.error(error.stack || String(error));
    process.exitCode = 1;
  })
  .finally(() => wine.tearDown());
