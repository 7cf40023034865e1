'use strict';
// Inside Velmora.exe: what title-probe's getOpenedWindowTitle() resolves with.
const loadedBinaries = require('./loaded-binaries');
const titleProbe = require('title-probe');

titleProbe.getOpenedWindowTitle().then(
  (title) => process.stdout.write(JSON.stringify({ title, binaries: loadedBinaries() })),
  (error) => process.stdout.write(JSON.stringify({ error: error.message })),
);
