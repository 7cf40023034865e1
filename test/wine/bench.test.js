'use strict';
// The bench (npm run bench) once, in one round with few windows, so that it cannot rot.
// Its figures are not judged, only that each one is there.
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { promisify } = require('node:util');

const { formatTable } = require('./bench');
const wine = require('./harness');

const BENCH = path.join(__dirname, 'bench.js');
const USAGE = 'usage: npm run bench -- [--rounds N] [--calls N] [--windows N,N,...] [--json]\n';

function assertFigure(figure, what) {
  assert.deepEqual(Object.keys(figure), ['min', 'median', 'max'], what);
  assert.ok(Object.values(figure).every((value) => Number.isFinite(value) && value > 0), what);
  assert.ok(figure.min <= figure.median && figure.median <= figure.max, what);
}

test('one round gives every figure as one JSON line, and the table shows them', async () => {
  const { stdout } = await promisify(execFile)(process.execPath,
    [BENCH, '--rounds', '1', '--calls', '5', '--windows', '1,20', '--json'], { timeout: 180000 });
  const lines = stdout.split('\n');
  assert.deepEqual(lines.slice(1), ['']);
  const result = JSON.parse(lines[0]);

  assert.match(result.wine, /^wine-/);
  assert.equal(result.host, `v${wine.DEFAULT_HOST_VERSION}`);
  assert.deepEqual([result.rounds, result.calls], [1, 5]);
  assert.deepEqual(result.titleProbe.map((figures) => figures.windows), [1, 20]);
  for (const figures of result.titleProbe) {
    for (const name of ['awaitedUs', 'syncUs', 'ratio', 'jsThreadUs']) assertFigure(figures[name], `${figures.windows}: ${name}`);
  }
  assert.equal(result.keysOpener.pausesMs, 1325);
  for (const name of ['runMs', 'ratio', 'firstKeyMs']) assertFigure(result.keysOpener[name], name);

  const table = formatTable(result).split('\n');
  assert.deepEqual(table.filter((line) => /^[a-z]/.test(line)), [
    'title-probe getOpenedWindowTitle(), 1 other window in front of Medistar\'s, per call',
    'title-probe getOpenedWindowTitle(), 20 other windows in front of Medistar\'s, per call',
    'keys-opener openPatient(), default options, 5 digits',
  ]);
  assert.equal(table.filter((line) => /^ {2}\S/.test(line)).length, 2 * 4 + 3);
  assert.doesNotMatch(table.join('\n'), /NaN|undefined/);
});

const badArguments = [['--rounds', '0'], ['--calls'], ['--windows', '1,,2'], ['--frobnicate']];

for (const args of badArguments) {
  test(`bench ${args.join(' ')}: the usage, exit code 2, nothing run`, async () => {
    const failed = await promisify(execFile)(process.execPath, [BENCH, ...args]).then(() => null, (error) => error);
    assert.deepEqual({ code: failed.code, stdout: failed.stdout, stderr: failed.stderr }, { code: 2, stdout: '', stderr: USAGE });
  });
}
