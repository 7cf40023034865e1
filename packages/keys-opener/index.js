'use strict';
// Only the Windows x64 binary is shipped. Anywhere else (a developer's Mac or Linux box)
// a plain Error says so, instead of a load failure of a binary that cannot load there.
// The path is a literal so that bundlers and packagers see the binary.
if (process.platform !== 'win32' || process.arch !== 'x64') {
  throw new Error(`keys-opener runs on Windows x64 only (found platform ${process.platform}, architecture ${process.arch})`);
}
module.exports = require('./prebuilds/win32-x64/keys-opener.napi.node');
