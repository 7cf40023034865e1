'use strict';
// The longest regular duration of a uia-opener run, which docs/guarantees.md gives in
// seconds, against the figure the code asserts at compile time (a static_assert beside
// the named waits and pauses it is made of): edit one wait and the build fails until the
// figure is changed, and then this test until the page says the same.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const ROOT = path.resolve(__dirname, '..');

test("docs/guarantees.md gives uia-opener's longest regular duration as the code has it", () => {
  const timing = fs.readFileSync(
    path.join(ROOT, 'electron', 'addon', 'uia-opener', 'workflow_timing.h'), 'utf8');
  const asserted = timing.match(/static_assert\(LongestOpenPatientWorkflowMs\(\) == (\d+)\);/);
  assert.ok(asserted, 'workflow_timing.h asserts the figure');
  const guarantees = fs.readFileSync(path.join(ROOT, 'docs', 'guarantees.md'), 'utf8');
  const given = [...guarantees.matchAll(/`uia-opener`'s is (\d+(?:\.\d+)?) s\b/g)];
  assert.equal(given.length, 1, "docs/guarantees.md names the figure once");
  assert.equal(Number(given[0][1]) * 1000, Number(asserted[1]));
});
