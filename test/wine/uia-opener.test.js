'use strict';
// The Windows uia-opener.node in Velmora.exe. Wine registers no UI Automation client
// class, so openPatient gets as far as creating it and must reject with the system's
// text for that failure. uia-probe.exe, built with the stand-ins, asks this Wine for the
// failure code and its text, so the expectation follows the system the test runs on.
const assert = require('node:assert/strict');
const path = require('node:path');
const { after, before, test } = require('node:test');

const wine = require('./harness');

before(() => wine.setUp());
after(() => wine.tearDown());

async function automationFailure() {
  const { code, stdout } = await wine.run('wine', [path.join(wine.PROGRAMS_DIR, 'uia-probe.exe')], { timeoutMs: 60000 });
  assert.equal(code, 0);
  const lineEnd = stdout.indexOf('\n');
  return { hresult: stdout.slice(0, lineEnd), text: stdout.slice(lineEnd + 1) };
}

test('loads in Velmora.exe, checks its arguments and rejects with the automation failure', async () => {
  const failure = await automationFailure();
  assert.notEqual(failure.hresult, '0x00000000', 'this Wine created the UI Automation client');

  const host = await wine.runInHost('uia.js', {
    uiaOpener: wine.addon('uia-opener'),
    windowTitlePrefix: 'x',
    patientNumber: '1',
  });

  assert.deepEqual(host, {
    typeError: { name: 'TypeError', message: 'Expected (windowTitlePrefix: string, patientNumber: string)' },
    rejected: `UI Automation init failed: ${failure.text}`,
  });
});
