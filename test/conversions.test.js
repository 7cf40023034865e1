'use strict';
// Text conversions that the system fails, in the first call (the length) or in the second
// (the text itself): a caller's string that cannot be converted never reaches the outside
// program, a title that cannot be converted is no title, and a not-found message still
// goes out without the text it would quote.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim, leftBehind, outcome } = require('./sim');
const { xconcept, REGDB_E_CLASSNOTREG } = require('./uia-fixture');
const { medistar: medistarWith } = require('./medistar-fixture');

const keys = load('keys-opener');
const uia = load('uia-opener');
const probe = load('title-probe');

const ERROR_NOT_ENOUGH_MEMORY = 8;

// Medistar in front, ready to be typed into; its title is a patient's and has the marker.
const medistar = () => medistarWith({ title: 'T1 Müller, Anna - MEDISTAR Praxis' });

test.afterEach(() => {
  assert.deepEqual(leftBehind(), {}, 'the simulated desktop shows resources left behind');
});

test('a string argument that cannot be converted rejects the call, and nothing else is called', async (t) => {
  // The first argument's conversion is the first and second MultiByteToWideChar call, the
  // patient number's the third and fourth.
  const cases = [
    { module: 'keys-opener', argument: 'marker', nth: 1, error: 'Converting the window title marker failed' },
    { module: 'keys-opener', argument: 'marker', nth: 2, error: 'Converting the window title marker failed' },
    { module: 'keys-opener', argument: 'patient number', nth: 3, error: 'Converting the patient number failed' },
    { module: 'keys-opener', argument: 'patient number', nth: 4, error: 'Converting the patient number failed' },
    { module: 'uia-opener', argument: 'prefix', nth: 1, error: 'Converting the window title prefix failed' },
    { module: 'uia-opener', argument: 'prefix', nth: 2, error: 'Converting the window title prefix failed' },
    { module: 'uia-opener', argument: 'patient number', nth: 3, error: 'Converting the patient number failed' },
    { module: 'uia-opener', argument: 'patient number', nth: 4, error: 'Converting the patient number failed' },
  ];
  for (const c of cases) {
    await t.test(`${c.module}, ${c.argument}, call ${c.nth}`, async () => {
      const scene = c.module === 'keys-opener' ? medistar() : xconcept();
      scene.failures = [{ call: 'MultiByteToWideChar', nth: c.nth, error: ERROR_NOT_ENOUGH_MEMORY }];
      winsim.reset(scene);
      const promise = c.module === 'keys-opener'
        ? keys.openPatient('Praxis', '12345')
        : uia.openPatient('x.concept', '12345');
      assert.deepEqual(await outcome(promise), { error: c.error });
      const log = winsim.log();
      assert.deepEqual(log.map((e) => e.call), Array(c.nth).fill('MultiByteToWideChar'),
        'no window is searched, no key typed, no apartment entered');
      assert.equal(log[c.nth - 1].failed, true);
      if (c.nth % 2 === 0) assert.equal(log[c.nth - 1].wideSize, log[c.nth - 2].result, 'the second call failed');
    });
  }
});

test('a text that cannot be converted for the outcome', async (t) => {
  const cases = [
    { name: 'title-probe: the title, first call', nth: 1, run: () => probe.getOpenedWindowTitle(),
      scene: medistar, expected: { value: null } },
    { name: 'title-probe: the title, second call', nth: 2, run: () => probe.getOpenedWindowTitle(),
      scene: medistar, expected: { value: null } },
    { name: 'keys-opener: the marker in the not-found message, first call', nth: 1,
      run: () => keys.openPatient('Praxis Nord', '12345'), scene: medistar,
      expected: { error: "Medistar window not found (m42t.exe window with '' in its title)" } },
    { name: 'keys-opener: the marker in the not-found message, second call', nth: 2,
      run: () => keys.openPatient('Praxis Nord', '12345'), scene: medistar,
      expected: { error: "Medistar window not found (m42t.exe window with '' in its title)" } },
    { name: 'uia-opener: the prefix in the not-found message, first call', nth: 1,
      run: () => uia.openPatient('x.concept Nord', '12345'), scene: xconcept,
      expected: { error: "x.concept window not found (title starting with '')" } },
    { name: 'uia-opener: the prefix in the not-found message, second call', nth: 2,
      run: () => uia.openPatient('x.concept Nord', '12345'), scene: xconcept,
      expected: { error: "x.concept window not found (title starting with '')" } },
    // The system's text for the code is there, but cannot be converted: the code is told
    // as if there were none.
    { name: 'uia-opener: the text of a COM failure, first call', nth: 1,
      run: () => uia.openPatient('x.concept', '12345'), scene: xconcept, comFailure: true,
      expected: { error: 'UI Automation init failed: Unknown error 0x80040154' } },
    { name: 'uia-opener: the text of a COM failure, second call', nth: 2,
      run: () => uia.openPatient('x.concept', '12345'), scene: xconcept, comFailure: true,
      expected: { error: 'UI Automation init failed: Unknown error 0x80040154' } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const scene = c.scene();
      scene.failures = [{ call: 'WideCharToMultiByte', nth: c.nth, error: ERROR_NOT_ENOUGH_MEMORY }];
      if (c.comFailure) {
        scene.failures.push({ call: 'CoCreateInstance', result: REGDB_E_CLASSNOTREG });
        scene.messages = [{ code: REGDB_E_CLASSNOTREG, text: 'Klasse nicht registriert\r\n' }];
      }
      winsim.reset(scene);
      assert.deepEqual(await outcome(c.run()), c.expected);
      const conversions = winsim.log().filter((e) => e.call === 'WideCharToMultiByte');
      assert.equal(conversions.length, c.nth, 'no conversion is tried again');
      assert.equal(conversions[c.nth - 1].failed, true);
      assert.equal(winsim.log().some((e) => e.call === 'input'), false, 'nothing is typed');
    });
  }
});
