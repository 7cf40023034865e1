'use strict';
// A host that offers only Node-API 5 (node.exe 12.16.1, the Node.js of Electron 10):
// require of each package throws the error that names what the host lacks, loads no
// binary, and the host ends normally. Loaded, the binaries ran there and then crashed the
// host on exit.
const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');

const wine = require('./harness');

const MODULES = ['uia-opener', 'keys-opener', 'title-probe'];

before(() => wine.setUp({ hosts: [wine.OLD_HOST_VERSION] }));
after(() => wine.tearDown());

// Written for Node.js 12: no node: prefixes.
const SCRIPT = `'use strict';
const outcomes = {};
for (const name of ${JSON.stringify(MODULES)}) {
  try {
    require(name);
    outcomes[name] = 'loaded';
  } catch (error) {
    outcomes[name] = error.message;
  }
}
const binaries = Object.keys(require.cache).filter((file) => file.endsWith('.node'));
process.stdout.write(JSON.stringify({ napi: process.versions.napi, outcomes, binaries }));
`;

test(`in node.exe ${wine.OLD_HOST_VERSION}: each package says that it needs Node-API 6 and loads no binary`, async () => {
  const { code, stdout, stderr } = await wine.runFileInHost('old-host.js', SCRIPT, { host: wine.OLD_HOST_VERSION });
  assert.equal(stderr, '');
  assert.equal(code, 0);
  const outcomes = {};
  for (const name of MODULES) {
    outcomes[name] = `${name} needs Node-API 6 or later (Node.js 14, Electron 11 or later); this host offers Node-API 5`;
  }
  assert.deepEqual(JSON.parse(stdout), { napi: '5', outcomes, binaries: [] });
});
