'use strict';
// The packages imported by name from an ES module in each Velmora.exe: a named, a
// namespace and a default import of each give the function that require() gives, and a
// call through a named import works.
const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');

const wine = require('./harness');

before(() => wine.setUp());
after(() => wine.tearDown());

const imported = (exportName) => ({
  named: 'function',
  namespace: ['default', exportName],
  default: [exportName],
  sameAsRequire: true,
});

for (const host of wine.HOST_VERSIONS) {
  test(`in node.exe ${host}: named, namespace and default imports of each package`, async () => {
    assert.deepEqual(await wine.runInHost('imports.mjs', {}, { host }), {
      'uia-opener': imported('openPatient'),
      'keys-opener': imported('openPatient'),
      'title-probe': imported('getOpenedWindowTitle'),
      // No stand-in runs: no Medistar window.
      title: null,
      binaries: ['uia-opener', 'keys-opener', 'title-probe'].map((name) => `node_modules/${name}/prebuilds/win32-x64/${name}.napi.node`),
    });
  });
}
