'use strict';
// title-probe, installed from its package and required by name in each Windows node.exe
// renamed to Velmora.exe, against stand-in programs on Wine's desktop.
const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');

const wine = require('./harness');

const PRACTICE = { title: 'M42 Praxis Sonnenhof - MEDISTAR', kind: 'sizing' };
const PATIENT = 'T2 Patient Jörg Müller (4711) - MEDISTAR';

before(() => wine.setUp());
after(() => wine.tearDown());

const BINARIES = ['node_modules/title-probe/prebuilds/win32-x64/title-probe.napi.node'];

const cases = [
  { name: 'no stand-in running', standIns: [], expected: { title: null } },
  {
    name: "the stand-in's patient window, behind its practice window",
    standIns: [{ program: 'm42t', windows: [{ title: PATIENT, kind: 'sizing' }, PRACTICE] }],
    expected: { title: PATIENT },
  },
  {
    name: 'a patient title in a look-alike program',
    standIns: [{ program: 'xm42t', windows: [{ title: PATIENT, kind: 'sizing' }] }],
    expected: { title: null },
  },
  {
    name: 'a hidden patient window with a sizing border',
    standIns: [{ program: 'm42t', windows: [PRACTICE, { title: PATIENT, kind: 'hidden' }] }],
    expected: { title: PATIENT },
  },
  {
    name: 'a patient title in a window without sizing border',
    standIns: [{ program: 'm42t', windows: [PRACTICE, { title: PATIENT, kind: 'fixed' }] }],
    expected: { title: null },
  },
  {
    name: 'the look-alike and the window without sizing border in front of the patient window',
    standIns: [
      { program: 'm42t', windows: [{ title: 'T3 Patient Ana Ibáñez - MEDISTAR', kind: 'sizing' }] },
      { program: 'm42t', windows: [{ title: PATIENT, kind: 'fixed' }] },
      { program: 'xm42t', windows: [{ title: PATIENT, kind: 'sizing' }] },
    ],
    expected: { title: 'T3 Patient Ana Ibáñez - MEDISTAR' },
  },
];

for (const host of wine.HOST_VERSIONS) {
  describe(`in node.exe ${host}`, () => {
    for (const { name, standIns, expected } of cases) {
      test(name, async () => {
        const started = [];
        try {
          for (const { program, windows } of standIns) started.push(await wine.startStandIn(program, windows));
          assert.deepEqual(await wine.runInHost('title.js', {}, { host }), { ...expected, binaries: BINARIES });
        } finally {
          for (const standIn of started) await standIn.stop();
        }
      });
    }

    test('a replaced global.Promise: the call returns the host\'s own Promise', async () => {
      const standIn = await wine.startStandIn('m42t', [{ title: PATIENT, kind: 'sizing' }]);
      try {
        assert.deepEqual(await wine.runInHost('native-promise.js', {}, { host }), { native: true, title: PATIENT });
      } finally {
        await standIn.stop();
      }
    });
  });
}
