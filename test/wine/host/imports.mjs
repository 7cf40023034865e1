// Inside Velmora.exe, as an ES module: each package imported by name in the three ways an
// ES module can, beside what require() gives, and one call through a named import.
import { createRequire } from 'module';

import { openPatient as uiaOpenPatient } from 'uia-opener';
import * as uiaNamespace from 'uia-opener';
import uiaDefault from 'uia-opener';
import { openPatient as keysOpenPatient } from 'keys-opener';
import * as keysNamespace from 'keys-opener';
import keysDefault from 'keys-opener';
import { getOpenedWindowTitle } from 'title-probe';
import * as titleNamespace from 'title-probe';
import titleDefault from 'title-probe';

const require = createRequire(import.meta.url);
const loadedBinaries = require('./loaded-binaries');

// The names each way offers, and whether each gives the function that require() gives.
function imported(name, exportName, named, namespace, defaultExport) {
  const required = require(name)[exportName];
  return {
    named: typeof named,
    namespace: Object.keys(namespace).sort(),
    default: Object.keys(defaultExport).sort(),
    sameAsRequire: [named, namespace[exportName], defaultExport[exportName]].every((fn) => fn === required),
  };
}

const report = {
  'uia-opener': imported('uia-opener', 'openPatient', uiaOpenPatient, uiaNamespace, uiaDefault),
  'keys-opener': imported('keys-opener', 'openPatient', keysOpenPatient, keysNamespace, keysDefault),
  'title-probe': imported('title-probe', 'getOpenedWindowTitle', getOpenedWindowTitle, titleNamespace, titleDefault),
};

getOpenedWindowTitle().then(
  (title) => process.stdout.write(JSON.stringify({ ...report, title, binaries: loadedBinaries() })),
  (error) => process.stdout.write(JSON.stringify({ error: error.message })),
);
