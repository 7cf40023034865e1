'use strict';
// npm run bench: checks the arguments first, so that a wrong one is answered at once and
// not after a build; then builds the Windows modules and their packages (the bench
// installs them) with the build's output on standard error, and runs test/wine/bench.js
// under Xvfb. Standard output then holds only the bench's table or JSON line.
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const { parseArgs } = require('../test/wine/bench');

const ROOT = path.resolve(__dirname, '..');
const args = process.argv.slice(2);

try {
  parseArgs(args);
} catch (error) {
  process.stderr.write(`${error.message}\n`);
  process.exit(2);
}

const built = spawnSync('npm', ['run', 'pack'], { cwd: ROOT, stdio: ['ignore', process.stderr, 'inherit'] });
if (built.status !== 0) process.exit(built.status ?? 1);
const bench = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', process.execPath, path.join(ROOT, 'test', 'wine', 'bench.js'), ...args], {
  cwd: ROOT, stdio: 'inherit',
});
process.exit(bench.status ?? 1);
