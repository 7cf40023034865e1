'use strict';
// keys-opener sends a key only while Medistar holds the foreground, tested right before
// and right after each key: the foreground moves to another program, or to a dialog of
// Medistar, at every moment of a call, and no key follows a test that found it elsewhere.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim, calls, leftBehind, outcome } = require('./sim');

const keys = load('keys-opener');

const WS_THICKFRAME = 0x00040000;
const KEYEVENTF_KEYUP = 0x2;
const KEYEVENTF_UNICODE = 0x4;
const VK_ESCAPE = 0x1b;
const VK_RETURN = 0x0d;

const MEDISTAR = 1;  // Medistar's main window (process 100)
const DIALOG = 2;    // a dialog of Medistar (process 100, another thread)
const OTHER = 3;     // another program
const NAMES = { [DIALOG]: 'DIALOG', [OTHER]: 'OTHER' };

const TYPED = 'Medistar lost the foreground before the patient number could be typed';
const CONFIRMED = 'Medistar lost the foreground before the patient number could be confirmed';
const AS_CONFIRMED = 'Medistar lost the foreground as the patient number was confirmed - '
  + 'check which patient Medistar shows';

// Medistar in front from the start, so that its keys begin at 0.
function scene(events) {
  winsim.reset({
    startTick: 0,
    processes: [
      { id: 100, image: 'C:\\Medistar\\prg\\m42t.exe' },
      { id: 200, image: 'C:\\Program Files\\Mail\\mail.exe' },
    ],
    windows: [
      { id: MEDISTAR, title: 'MEDISTAR - Praxis Dr. Sommer', processId: 100, threadId: 500, style: WS_THICKFRAME },
      { id: DIALOG, title: 'Patient suchen', processId: 100, threadId: 501, style: 0 },
      { id: OTHER, title: 'Posteingang', processId: 200, threadId: 600, style: WS_THICKFRAME },
    ],
    foreground: MEDISTAR,
    events,
  });
}

// The keys that went in, one per key-down: E Escape, R Enter, the characters themselves,
// each followed by where it went when that was not Medistar's main window.
function route() {
  return calls('input').filter((r) => r.inserted && !(r.dwFlags & KEYEVENTF_KEYUP)).map((r) => {
    const key = r.dwFlags & KEYEVENTF_UNICODE ? String.fromCharCode(r.wScan)
      : r.wVk === VK_ESCAPE ? 'E' : r.wVk === VK_RETURN ? 'R' : `vk ${r.wVk}`;
    return r.window === MEDISTAR ? key : `${key}@${NAMES[r.window] ?? r.window}`;
  });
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

// Every moment of a call at which the foreground can move: right after the test before
// key n (the key itself goes to the new foreground: the gap that Windows leaves between a
// test and SendInput), right after the test after key n, and inside each pause. sent: how
// many keys went in before the move; lost: whether the next key went to the new window.
function moments(timing) {
  const out = [];
  KEYS.forEach(([, , lostAfter], i) => {
    out.push({ when: `right after the test before key ${i + 1}`, event: { before: 'SendInput', nth: i + 1 },
      t: timing.keyTimes[i], sent: i, lost: true, message: lostAfter });
  });
  // The activation's test is the first; the tests before and after key n are 2n and 2n+1.
  KEYS.slice(1).forEach(([, lostBefore], i) => {
    out.push({ when: `right after the test after key ${i + 1}`, event: { before: 'GetForegroundWindow', nth: 2 * i + 4 },
      t: timing.keyTimes[i + 1], sent: i + 1, lost: false, message: lostBefore });
  });
  for (const [after, at] of timing.pauses) {
    out.push({ when: `at ${at}, in the pause after key ${after}`, event: { at }, t: at, sent: after, lost: false,
      message: KEYS[after][1] });
  }
  return out;
}

async function runCase(options, events, expected) {
  scene(events);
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
  const toDialog = (from) => KEYS.map(([key], i) => (i < from ? key : `${key}@DIALOG`));
  const cases = [
    { when: 'in the pause after the first Escape: the second Escape and the number go to it',
      at: 200, route: toDialog(1) },
    { when: 'in the pause after the last Escape: the number goes to it', at: 700, route: toDialog(2) },
  ];
  for (const c of cases) {
    await t.test(`default options, ${c.when}`, () => runCase(undefined,
      [{ at: c.at, do: 'setForeground', window: DIALOG }], { result: { value: undefined }, route: c.route }));
  }
});

test('an empty number: the window that holds the foreground before Enter is the one that must hold it after', async (t) => {
  const cases = [
    { name: 'nothing moves', events: [], result: { value: undefined }, route: ['E', 'E', 'R'] },
    { name: 'a dialog of Medistar comes up before the test before Enter', events: [{ at: 700, do: 'setForeground', window: DIALOG }],
      result: { value: undefined }, route: ['E', 'E', 'R@DIALOG'] },
    { name: 'another program comes up before the test before Enter', events: [{ at: 1100, do: 'setForeground', window: OTHER }],
      result: { error: CONFIRMED }, route: ['E', 'E'] },
    { name: 'a dialog of Medistar comes up right after the test before Enter', events: [{ before: 'SendInput', nth: 3, do: 'setForeground', window: DIALOG }],
      result: { error: AS_CONFIRMED }, route: ['E', 'E', 'R@DIALOG'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene(c.events);
      assert.deepEqual(await outcome(keys.openPatient('Praxis', '')), c.result);
      assert.deepEqual(route(), c.route);
    });
  }
});
