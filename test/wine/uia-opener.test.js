'use strict';
// uia-opener, installed from its package and required by name in each Velmora.exe. Wine
// registers no UI Automation client class, so openPatient gets as far as creating it and
// must reject with the system's text for that failure. uia-probe.exe, built with the
// stand-ins, asks this Wine for the failure code and its text, so the expectation follows
// the system the test runs on.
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

for (const host of wine.HOST_VERSIONS) {
  test(`loads in the Velmora.exe of node.exe ${host}, checks its arguments and rejects with the automation failure`, async () => {
    const failure = await automationFailure();
    assert.notEqual(failure.hresult, '0x00000000', 'this Wine created the UI Automation client');

    const outcome = await wine.runInHost('uia.js', { windowTitlePrefix: 'x', patientNumber: '1' }, { host });

    assert.deepEqual(outcome, {
      typeError: { name: 'TypeError', message: 'Expected (windowTitlePrefix: string, patientNumber: string)' },
      rejected: `UI Automation init failed: ${failure.text}`,
      binaries: ['node_modules/uia-opener/prebuilds/win32-x64/uia-opener.napi.node'],
    });
  });
}
