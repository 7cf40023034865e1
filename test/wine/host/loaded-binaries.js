'use strict';
// Inside Velmora.exe: the .node files that require() has loaded, relative to the
// application folder, so a test can tell that they came from the installed packages.
const path = require('node:path');

module.exports = () => Object.keys(require.cache)
  .filter((file) => file.endsWith('.node'))
  .map((file) => path.relative(__dirname, file).split(path.sep).join('/'));
