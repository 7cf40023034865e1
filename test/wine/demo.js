'use strict';
// The story of the modules on Wine's desktop, with the module packages installed into an
// application folder and required by name in the host Velmora.exe: the Medistar stand-in
// starts, keys-opener's openPatient makes it show a patient, and title-probe's
// getOpenedWindowTitle() tells which one; uia-opener shows how far it gets under Wine.
//   npm run demo   (builds the Windows modules and their packages, runs this under xvfb-run)
const wine = require('./harness');

const PRACTICE_TITLE = 'M42 Praxis Sonnenhof - MEDISTAR';
// The marker that the README advises: a part of the main window's title that no patient
// window has.
const MARKER = 'M42 Praxis Sonnenhof';
const PATIENT_NUMBER = '40213';
const X_CONCEPT_PREFIX = 'x.concept - Praxis Sonnenhof';

// What the stand-in recorded, in order, with what each event means. Characters in a row
// are shown as the text they typed.
function explain(events) {
  const lines = [];
  let typed = '';
  let confirmed = false;
  const flush = () => {
    if (typed) lines.push([`char ${[...typed].join(', char ')}`, `the patient number "${typed}", one character at a time`]);
    typed = '';
  };
  for (const event of events) {
    if (event.startsWith('char ')) {
      typed += event.slice(5);
      continue;
    }
    flush();
    if (event === 'activated') {
      lines.push([event, confirmed
        ? "Medistar's patient window, which Enter opened, came to the front"
        : "Medistar's main window came to the front (keys-opener brought it there)"]);
    } else if (event === 'escape') {
      lines.push([event, 'Escape, which closes a dialog Medistar may show']);
    } else if (event === 'enter') {
      confirmed = true;
      lines.push([event, 'Enter, which confirms the number']);
    } else if (event.startsWith('patient ')) {
      lines.push([event, `the stand-in opened the patient window of patient ${event.slice(8)}`]);
    } else {
      lines.push([event, '']);
    }
  }
  flush();
  const width = Math.max(...lines.map(([event]) => event.length));
  return lines.map(([event, meaning]) => `     ${event.padEnd(width)}   ${meaning}`.trimEnd());
}

async function main() {
  console.log('');
  console.log('Demo: the Velmora modules in the Windows host Velmora.exe (node.exe under Wine).');
  console.log(`keys-opener opens patient ${PATIENT_NUMBER} in a Medistar stand-in, title-probe tells which patient`);
  console.log('Medistar then shows, and uia-opener shows how far it gets under Wine.');
  console.log('Preparing Wine (the first run makes a prefix and fetches node.exe) and installing the packages...');
  await wine.setUp({ hosts: [wine.DEFAULT_HOST_VERSION] });
  const medistar = await wine.startStandIn('m42t', [{ title: PRACTICE_TITLE, kind: 'sizing' }]);
  console.log(`1. The Medistar stand-in m42t.exe runs, its main window titled "${PRACTICE_TITLE}".`);

  const host = await wine.runInHost('open-patient.js', {
    marker: MARKER,
    patientNumber: PATIENT_NUMBER,
    options: {},
  });
  if (host.resolved) await medistar.waitForEvent((line) => line.startsWith('patient '));
  const outcome = host.resolved ? 'resolved: Enter has gone out to Medistar' : `rejected: ${host.rejected}`;
  console.log(`2. keys-opener: openPatient(${JSON.stringify(MARKER)}, ${JSON.stringify(PATIENT_NUMBER)}) ${outcome}.`);
  console.log('3. What the Medistar stand-in received, in order:');
  for (const line of explain(medistar.events())) console.log(line);
  console.log(`4. title-probe: getOpenedWindowTitle() resolved with ${JSON.stringify(host.title)}: the patient Medistar shows.`);
  console.log(`   Both ran in Velmora.exe (node.exe ${wine.DEFAULT_HOST_VERSION}), loaded from the installed packages: ${host.binaries.join(", ")}.`);

  const uia = await wine.runInHost('uia.js', { windowTitlePrefix: X_CONCEPT_PREFIX, patientNumber: PATIENT_NUMBER });
  console.log(`5. uia-opener: openPatient(${JSON.stringify(X_CONCEPT_PREFIX)}, ${JSON.stringify(PATIENT_NUMBER)}) rejected: ${uia.rejected}`);
  console.log('   Wine has no UI Automation client, so uia-opener is not shown at work here; its workflow is');
  console.log('   tested against the simulated desktop (npm run test:sim).');
  const worked = host.resolved && host.title !== null && host.title.includes(PATIENT_NUMBER);
  console.log(worked
    ? `Demo finished: Medistar shows patient ${PATIENT_NUMBER}, opened by keys-opener and read back by title-probe.`
    : 'Demo finished: Medistar did NOT show the patient; see the lines above.');
  if (!worked) process.exitCode = 1;
}

main()
  .catch((error) => {
    console.error(error.stack || String(error));
    console.error('Demo failed.');
    process.exitCode = 1;
  })
  .finally(() => wine.tearDown());
