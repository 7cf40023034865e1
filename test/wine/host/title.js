'use strict';
// Inside Velmora.exe: what title-probe's getOpenedWindowTitle() resolves with.
// Input: { titleProbe: <path of title-probe.node> }
const fs = require('node:fs');

const { titleProbe } = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

require(titleProbe).getOpenedWindowTitle().then(
  (title) => process.stdout.write(JSON.stringify({ title })),
  (error) => process.stdout.write(JSON.stringify({ error: error.message })),
);
