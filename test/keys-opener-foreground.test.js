'use strict';
// keys-opener sends a key only while Medistar holds the foreground, tested right before
// and right after each key: the foreground moves to another program, or to a dialog of
// Medistar, at every moment of a call, and no key follows a test that found it elsewhere.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim, leftBehind, outcome } = require('./sim');
const { MEDISTAR, DIALOG, OTHER, OLD_PATIENT, medistarScene, keyRecords } = require('./medistar-fixture');

const keys = load('keys-opener');

const NAMES = { [DIALOG]: 'DIALOG', [OTHER]: 'OTHER', [OLD_PATIENT]: 'OLD_PATIENT' };

const TYPED = 'Medistar lost the foreground before the patient number could be typed';
const CONFIRMED = 'Medistar lost the foreground before the patient number could be confirmed';
const AS_CONFIRMED = 'Medistar lost the foreground as the patient number was confirmed - '
  + 'check which patient Medistar shows';
const OTHER_WINDOW = 'Another Medistar window stayed in front after Escape - the patient number was not typed';

// Medistar in front from the start, so that its keys begin at 0; a dialog of Medistar
// and the record of the patient it showed before beside it.
function scene(events, { foreground = MEDISTAR } = {}) {
  winsim.reset(medistarScene({ startTick: 0, also: [DIALOG, OLD_PATIENT], foreground, events }));
}

// The keys that went in, one per key-down: E Escape, R Enter, the characters themselves,
// each followed by where it went when that was not Medistar's main window.
function route() {
  return keyRecords().filter((k) => k.inserted && !k.up)
    .map((k) => (k.window === MEDISTAR ? k.letter : `${k.letter}@${NAMES[k.window] ?? k.window}`));
}

// The keys of '40213', in order, with the message when the test right before the key
// fails and when the test right after it fails.
const KEYS = [
  ['E', TYPED, TYPED],
  ['E', TYPED, TYPED],
  ['4', TYPED, CONFIRMED],
  ['0', CONFIRMED, CONFIRMED],
  ['2', CONFIRMED, CONFIRMED],
  ['1', CONFIRMED, CONFIRMED],
  ['3', CONFIRMED, CONFIRMED],
  ['R', CONFIRMED, AS_CONFIRMED],
];

// When each key goes out, and moments inside the pauses: [after key n, tick].
const TIMINGS = [
  {
    name: 'default options',
    options: undefined,
    // Escape, 400, Escape, 600, a digit and 25 five times, 200, Enter.
    keyTimes: [0, 400, 1000, 1025, 1050, 1075, 1100, 1325],
    pauses: [[1, 200], [1, 300], [2, 700], [2, 900], [3, 1010], [4, 1035], [5, 1060], [6, 1085], [7, 1110],
      [7, 1200]],
  },
  {
    name: 'interKeyDelayMs 0',
    options: { interKeyDelayMs: 0 },
    keyTimes: [0, 400, 1000, 1000, 1000, 1000, 1000, 1200],
    pauses: [[1, 200], [1, 300], [2, 700], [2, 900], [7, 1100]],
  },
];

// The SendInput of key n of KEYS (from 0): its key-down, counted among those of the same key.
function press(n) {
  const letter = KEYS[n][0];
  const key = letter === 'E' ? 0x1b : letter === 'R' ? 0x0d : letter;
  return { where: { key, up: false }, nth: KEYS.slice(0, n + 1).filter(([l]) => l === letter).length };
}

// Every moment of a call at which the foreground can move: right after the test before
// key n (the key itself goes to the new foreground: the gap that Windows leaves between a
// test and SendInput), right after the test after key n, and inside each pause. sent: how
// many keys went in before the move; lost: whether the next key went to the new window.
function moments(timing) {
  const out = [];
  KEYS.forEach(([, , lostAfter], i) => {
    out.push({ when: `right after the test before key ${i + 1}`, event: { before: 'SendInput', ...press(i) },
      t: timing.keyTimes[i], sent: i, lost: true, message: lostAfter });
  });
  // The test after key n is the first foreground read after its SendInput.
  KEYS.slice(1).forEach(([, lostBefore], i) => {
    out.push({ when: `right after the test after key ${i + 1}`,
      event: { before: 'GetForegroundWindow', since: { call: 'SendInput', ...press(i) }, nth: 1 },
      t: timing.keyTimes[i + 1], sent: i + 1, lost: false, message: lostBefore });
  });
  for (const [after, at] of timing.pauses) {
    out.push({ when: `at ${at}, in the pause after key ${after}`, event: { at }, t: at, sent: after, lost: false,
      message: KEYS[after][1] });
  }
  return out;
}

async function runCase(options, events, expected, sceneOptions) {
  scene(events, sceneOptions);
  const result = await outcome(keys.openPatient('Praxis', '40213', options));
  assert.deepEqual({ result, route: route() }, expected);
  const log = winsim.log();
  if (result.error) {
    // Nothing after the failed test: no key, no pause.
    assert.deepEqual(log.slice(-2).map((e) => e.call), ['GetForegroundWindow', 'GetWindowThreadProcessId']);
  }
  assert.deepEqual(leftBehind(), {});
}

function expectation(m, window) {
  const sent = KEYS.slice(0, m.sent).map(([key]) => key);
  if (m.lost) sent.push(`${KEYS[m.sent][0]}@${NAMES[window]}`);
  return { result: { error: m.message }, route: sent };
}

test('the foreground moves to another program and stays there: no key after the first test that fails', async (t) => {
  for (const timing of TIMINGS) {
    for (const m of moments(timing)) {
      await t.test(`${timing.name}, ${m.when}`, () => runCase(timing.options,
        [{ ...m.event, do: 'setForeground', window: OTHER }], expectation(m, OTHER)));
    }
  }
});

test('the foreground leaves for 150 ms and comes back: a call whose test saw it away ends without Enter', async (t) => {
  for (const timing of TIMINGS) {
    for (const m of moments(timing)) {
      // Away and back inside one pause, no test saw it and no key went elsewhere: the
      // number goes in whole.
      const seen = m.lost || timing.keyTimes[m.sent] < m.t + 150;
      await t.test(`${timing.name}, ${m.when}${seen ? '' : ', back before the next test'}`, () => runCase(timing.options, [
        { ...m.event, do: 'setForeground', window: OTHER },
        { at: m.t + 150, do: 'setForeground', window: MEDISTAR },
      ], seen ? expectation(m, OTHER) : { result: { value: undefined }, route: KEYS.map(([key]) => key) }));
    }
  }
});

test('a dialog of Medistar takes the foreground while the number is typed: it gets no key', async (t) => {
  // From the test before the first digit on, only the window that held the foreground at
  // that test counts; before it, any window of Medistar's process does.
  for (const timing of TIMINGS) {
    for (const m of moments(timing).filter((moment) => moment.sent >= 2 && (moment.lost || moment.sent >= 3))) {
      await t.test(`${timing.name}, ${m.when}`, () => runCase(timing.options,
        [{ ...m.event, do: 'setForeground', window: DIALOG }], expectation(m, DIALOG)));
    }
  }
});

test('another Medistar window in front at the test before the first digit: no digit, no Enter', async (t) => {
  // From that test on only the window whose title has the marker may take the number;
  // up to it any window of Medistar's process takes the Escapes, which are there to
  // close its dialogs.
  const cases = [
    { name: "the old patient's window stays in front through the Escapes", foreground: OLD_PATIENT,
      result: { error: OTHER_WINDOW }, route: ['E@OLD_PATIENT', 'E@OLD_PATIENT'] },
    { name: "the old patient's window closes after the second Escape", foreground: OLD_PATIENT,
      events: [{ at: 700, do: 'destroyWindow', window: OLD_PATIENT }, { at: 700, do: 'setForeground', window: MEDISTAR }],
      result: { value: undefined }, route: ['E@OLD_PATIENT', 'E@OLD_PATIENT', '4', '0', '2', '1', '3', 'R'] },
    { name: 'a message box comes up in the pause after the last Escape',
      events: [{ at: 700, do: 'setForeground', window: DIALOG }],
      result: { error: OTHER_WINDOW }, route: ['E', 'E'] },
    { name: 'a message box comes up in the pause after the first Escape and stays',
      events: [{ at: 200, do: 'setForeground', window: DIALOG }],
      result: { error: OTHER_WINDOW }, route: ['E', 'E@DIALOG'] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => runCase(undefined, c.events ?? [], { result: c.result, route: c.route },
      { foreground: c.foreground }));
  }
});
