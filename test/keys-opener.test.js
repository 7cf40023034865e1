'use strict';
// keys-opener on the simulated desktop: what openPatient types, where it goes, how the
// activation behaves, and how every failure is told.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim, calls, leftBehind, untilHeld } = require('./sim');

const keys = load('keys-opener');

const WS_THICKFRAME = 0x00040000;
const INPUT_KEYBOARD = 1;
const KEYEVENTF_KEYUP = 0x2;
const KEYEVENTF_UNICODE = 0x4;
const SW_RESTORE = 9;
const SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
const SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;
const SPIF_SENDCHANGE = 0x2;
const VK = { Shift: 0x10, Control: 0x11, Menu: 0x12, Escape: 0x1b, Enter: 0x0d,
  LShift: 0xa0, RShift: 0xa1, LControl: 0xa2, RControl: 0xa3, LMenu: 0xa4, RMenu: 0xa5,
  LWin: 0x5b, RWin: 0x5c };
const KEY_NAMES = Object.fromEntries(Object.entries(VK).map(([name, code]) => [code, name]));

const MEDISTAR = 1;   // Medistar's main window (process 100, thread 500)
const DIALOG = 2;     // a dialog of Medistar (process 100, thread 501)
const OTHER = 3;      // the program the user works in (process 200, thread 600)
const MARKER = 'Praxis';
const STALE = 'Medistar did not respond in time - the patient number was not typed';
// A dialog of Medistar in front goes when the first Escape reaches it.
const CLOSED_BY_ESCAPE = { before: 'SendInput', nth: 2, do: 'setForeground', window: MEDISTAR };
const NO_FOREGROUND = 'Medistar could not be brought to the foreground. Its window is open but '
  + 'stays deactivated - click it once and try again.';
const ACCESS_DENIED = ': Windows blocked the keystroke. This happens when Medistar runs with '
  + 'administrator rights and Velmora does not - start both with the same rights.';

// Medistar in the background behind another program, unless the case says otherwise.
function scene({ medistar = {}, ...rest } = {}) {
  winsim.reset({
    processes: [
      { id: 100, image: 'C:\\Medistar\\prg\\m42t.exe' },
      { id: 200, image: 'C:\\Program Files\\Mail\\mail.exe' },
    ],
    windows: [
      { id: MEDISTAR, title: 'MEDISTAR - Praxis Dr. Sommer', processId: 100, threadId: 500,
        style: WS_THICKFRAME, ...medistar },
      { id: DIALOG, title: 'Patient suchen', processId: 100, threadId: 501, style: 0 },
      { id: OTHER, title: 'Posteingang', processId: 200, threadId: 600, style: WS_THICKFRAME },
    ],
    foreground: OTHER,
    ...rest,
  });
}

// The records SendInput got, as the log shows them, without time and thread.
function records() {
  return calls('input').map(({ call, t, thread, ...fields }) => fields);
}

function keyName(r) {
  if (r.dwFlags & KEYEVENTF_UNICODE) return JSON.stringify(String.fromCharCode(r.wScan));
  return KEY_NAMES[r.wVk] ?? `vk ${r.wVk}`;
}

// One line per record: the key, down or up, and where it went (or that it was not
// inserted).
function keystrokes() {
  return calls('input').map((r) => `${keyName(r)} ${r.dwFlags & KEYEVENTF_KEYUP ? 'up' : 'down'} `
    + (r.inserted ? `-> ${r.window}` : 'not inserted'));
}

function press(name, to = MEDISTAR) {
  return [`${name} down -> ${to}`, `${name} up -> ${to}`];
}

function typed(text, to = MEDISTAR) {
  const out = [];
  for (let i = 0; i < text.length; i++) out.push(...press(JSON.stringify(text[i]), to));
  return out;
}

function sleeps() {
  return calls('Sleep').map((e) => e.ms);
}

// Runs a call that must fail and gives its rejection reason, checked to be a plain Error.
async function failure(promise) {
  const reason = await promise.then(
    () => assert.fail('the call resolved'),
    (error) => error,
  );
  assert.equal(Object.getPrototypeOf(reason), Error.prototype);
  assert.equal('code' in reason, false);
  return reason.message;
}

test.afterEach(() => {
  assert.deepEqual(leftBehind(), {}, 'the simulated desktop shows resources left behind');
});

test('the module exports one nameless function, openPatient', async () => {
  assert.deepEqual(Object.keys(keys), ['openPatient']);
  assert.equal(keys.openPatient.name, '');
  assert.equal(keys.openPatient.length, 0);
  scene({ foreground: MEDISTAR });
  const promise = keys.openPatient('', '');
  assert.ok(promise instanceof Promise, 'two empty strings pass the check');
  assert.equal(await failure(promise), 'The patient number is empty - nothing was sent');
  assert.equal(keyDowns(), '');
});

test('arguments that are not two strings throw a TypeError and do nothing', () => {
  const cases = [
    [],
    ['Praxis'],
    ['Praxis', 12345],
    [undefined, '12345'],
    [new String('Praxis'), '12345'],
    [null, null, {}],
  ];
  for (const args of cases) {
    scene();
    assert.throws(() => keys.openPatient(...args), (error) => {
      assert.equal(Object.getPrototypeOf(error), TypeError.prototype);
      assert.equal(error.message,
        'Expected (windowTitleMarker: string, patientNumber: string, options?: object)');
      return true;
    }, `arguments ${args.length}`);
    assert.deepEqual(winsim.log(), [], 'nothing is converted, searched or typed');
  }
});

test('the default sequence, record by record', async () => {
  scene({ keysDown: [VK.RShift, VK.LControl] });
  const promise = keys.openPatient('praxis', '4711ä');
  assert.ok(promise instanceof Promise);
  assert.equal(await promise, undefined);

  // Restored only when minimised: this window is not, so IsIconic is all.
  assert.deepEqual(calls('IsIconic', 'ShowWindow').map((e) => e.call), ['IsIconic']);
  assert.deepEqual(calls('SetForegroundWindow').map((e) => e.window), [MEDISTAR]);
  // Asked once before the key-ups and once more after them, and once more right before
  // each of the eight keys.
  const modifierTable = ['Shift', 'LShift', 'RShift', 'Control', 'LControl', 'RControl',
    'Menu', 'LMenu', 'RMenu', 'LWin', 'RWin'];
  assert.deepEqual(calls('GetAsyncKeyState').map((e) => KEY_NAMES[e.key]), Array(2 + 8).fill(modifierTable).flat());
  assert.deepEqual(calls('SendInput').map(({ count, size, inserted }) => ({ count, size, inserted })),
    [{ count: 4, size: 40, inserted: 4 }, ...Array(2 + 5 + 1).fill({ count: 2, size: 40, inserted: 2 })]);

  const keyboard = (wVk, wScan, dwFlags, index) => ({
    index, type: INPUT_KEYBOARD, wVk, wScan, dwFlags, time: 0, dwExtraInfo: 0,
    inserted: true, window: MEDISTAR, processId: 100,
  });
  const keyPress = (vk) => [keyboard(vk, 0, 0, 0), keyboard(vk, 0, KEYEVENTF_KEYUP, 1)];
  const unicodePress = (unit) => [
    keyboard(0, unit, KEYEVENTF_UNICODE, 0),
    keyboard(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP, 1),
  ];
  assert.deepEqual(records(), [
    ...[VK.Shift, VK.RShift, VK.Control, VK.LControl].map((vk, i) => keyboard(vk, 0, KEYEVENTF_KEYUP, i)),
    ...keyPress(VK.Escape),
    ...keyPress(VK.Escape),
    ...[...'4711ä'].flatMap((c) => unicodePress(c.charCodeAt(0))),
    ...keyPress(VK.Enter),
  ]);

  // Escape, 400, Escape, 600, five characters with 25 after each, 200, Enter; the 50 before
  // them is the activation's wait for its first foreground test.
  assert.deepEqual(sleeps(), [50, 400, 600, 25, 25, 25, 25, 25, 200]);
  const story = winsim.log()
    .filter((e, i, log) => ['Sleep', 'SendInput', 'GetForegroundWindow', 'IsHungAppWindow', 'GetTickCount64'].includes(e.call)
      || (e.call === 'GetAsyncKeyState' && log[i - 1].call !== 'GetAsyncKeyState'))
    .map((e) => ({ Sleep: `Sleep ${e.ms}`, SendInput: `SendInput ${e.count}`, GetForegroundWindow: 'foreground',
      GetAsyncKeyState: 'modifiers', IsHungAppWindow: `hung ${e.window}`, GetTickCount64: 'deadline' })[e.call]);
  // Every key between two foreground tests, each test after the key's pause. Before the
  // key, after the foreground: the modifiers, Medistar's window hung (before the first
  // Escape, the first character and Enter), and last the call's deadline.
  const key = ['foreground', 'modifiers', 'deadline', 'SendInput 2', 'foreground'];
  const hungKey = ['foreground', 'modifiers', `hung ${MEDISTAR}`, 'deadline', 'SendInput 2', 'foreground'];
  // The release of held modifiers: the deadline, a look, the deadline again (the look
  // may have hung), the key-ups, a second look.
  assert.deepEqual(story.slice(story.indexOf('SendInput 4') - 3), [
    'deadline', 'modifiers', 'deadline', 'SendInput 4', 'modifiers',
    ...hungKey, 'Sleep 400', ...key, 'Sleep 600',
    ...hungKey, 'Sleep 25', ...key, 'Sleep 25', ...key, 'Sleep 25',
    ...key, 'Sleep 25', ...key, 'Sleep 25',
    'Sleep 200', ...hungKey,
  ]);
});

test('each press clears the last error right before its SendInput', async () => {
  scene();
  await keys.openPatient(MARKER, '1');
  const log = winsim.log();
  const sends = log.flatMap((e, i) => (e.call === 'SendInput' ? [i] : []));
  assert.equal(sends.length, 4);
  for (const i of sends) assert.deepEqual([log[i - 1].call, log[i - 1].code], ['SetLastError', 0]);
});

test('which modifier keys are let go before typing', async (t) => {
  const cases = [
    { down: [], released: null },
    { down: [VK.RShift, VK.LControl], released: ['Shift', 'RShift', 'Control', 'LControl'] },
    { down: [VK.LShift], released: ['Shift', 'LShift'] },
    { down: [VK.RMenu, VK.LWin, VK.RWin], released: ['Menu', 'RMenu', 'LWin', 'RWin'] },
    { down: [VK.Escape], released: null },
    // Pressed a while ago and let go since: the low bit of the key state says nothing
    // about now.
    { down: [VK.RControl], earlier: [VK.LShift, VK.Shift], released: ['Control', 'RControl'] },
  ];
  for (const c of cases) {
    await t.test(`down: ${c.down.map((k) => KEY_NAMES[k]).join(', ') || 'none'}${c.earlier ? ', some pressed earlier' : ''}`, async () => {
      scene({ foreground: MEDISTAR, keysDown: c.down, keysPressedEarlier: c.earlier });
      await keys.openPatient(MARKER, '1', { escapeCount: 1 });
      const first = calls('SendInput')[0];
      const releases = records().filter((r) => r.dwFlags === KEYEVENTF_KEYUP && r.wVk !== VK.Escape
        && r.wVk !== VK.Enter);
      if (c.released === null) {
        assert.equal(first.count, 2, 'no SendInput for the modifiers');
        assert.deepEqual(releases, []);
      } else {
        assert.equal(first.count, c.released.length, 'all key-ups in one SendInput');
        assert.deepEqual(releases.map(keyName), c.released);
      }
    });
  }
});

test('a minimised Medistar window is restored, then 300 ms pass before the activation', async () => {
  scene({ medistar: { minimized: true } });
  await keys.openPatient(MARKER, '1');
  const story = winsim.log()
    .filter((e) => ['IsIconic', 'ShowWindow', 'Sleep', 'GetForegroundWindow'].includes(e.call))
    .slice(0, 4)
    .map((e) => [e.call, e.command ?? e.ms ?? e.window]);
  assert.deepEqual(story, [
    ['IsIconic', MEDISTAR], ['ShowWindow', SW_RESTORE], ['Sleep', 300], ['GetForegroundWindow', OTHER],
  ]);
});

test('what gets typed for a patient number', async (t) => {
  const cases = [
    { name: 'a non-ASCII letter is one Unicode press', number: '1ä', units: [0x31, 0xe4] },
    { name: 'a character beyond the BMP goes as its two surrogates', number: '7\u{1F600}', units: [0x37, 0xd83d, 0xde00] },
    // JavaScript hands the string over as UTF-8, in which a lone surrogate has no form.
    { name: 'a lone surrogate arrives as U+FFFD', number: '1\uD800 2', units: [0x31, 0xfffd, 0x20, 0x32] },
    { name: 'spaces are typed as they are', number: ' 12 ', units: [0x20, 0x31, 0x32, 0x20] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ foreground: MEDISTAR });
      assert.equal(await keys.openPatient(MARKER, c.number), undefined);
      const unicode = records().filter((r) => r.dwFlags & KEYEVENTF_UNICODE);
      assert.deepEqual(unicode.filter((r) => !(r.dwFlags & KEYEVENTF_KEYUP)).map((r) => r.wScan), c.units);
      assert.deepEqual(sleeps(), [400, 600, ...c.units.map(() => 25), 200]);
      assert.deepEqual(keystrokes().slice(-2), press('Enter'));
    });
  }
});

test('which Medistar window the marker picks', async (t) => {
  const cases = [
    { name: 'letters A to Z match without regard to case', marker: 'PRAXIS dr.', found: MEDISTAR },
    { name: 'an empty marker takes the first Medistar window with a sizing border', marker: '', found: MEDISTAR },
    { name: 'a capital umlaut does not match a small one', marker: 'Ä', title: 'MEDISTAR ä', found: null },
    { name: "another program's window never counts", marker: 'Posteingang', found: null },
    { name: 'a dialog without a sizing border never counts', marker: 'Patient suchen', found: null },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ foreground: MEDISTAR, medistar: c.title ? { title: c.title } : {} });
      const promise = keys.openPatient(c.marker, '1');
      if (c.found === null) {
        assert.equal(await failure(promise),
          `Medistar window not found (m42t.exe window with '${c.marker}' in its title)`);
        assert.deepEqual(records(), []);
      } else {
        await promise;
        assert.deepEqual(keystrokes().slice(-2), press('Enter', c.found));
      }
    });
  }
});

test('every failure, with the keystrokes that went out and those that did not', async (t) => {
  const cases = [
    {
      name: 'no Medistar window with the marker',
      marker: 'Praxis Nord',
      message: "Medistar window not found (m42t.exe window with 'Praxis Nord' in its title)",
      keys: [],
    },
    {
      name: 'the window closes between the search and the activation',
      events: [{ before: 'GetWindowThreadProcessId', nth: 2, do: 'destroyWindow', window: MEDISTAR }],
      message: 'Medistar window disappeared before it could be activated',
      keys: [],
    },
    {
      name: 'the window never comes to the foreground',
      foreground: OTHER,
      medistar: { foregroundNever: true },
      message: NO_FOREGROUND,
      keys: [],
    },
    {
      name: 'the first Escape is refused with access denied',
      failures: [{ call: 'SendInput', nth: 1, error: 5 }],
      message: `Sending the Escape key failed (error 5)${ACCESS_DENIED}`,
      keys: ['Escape down not inserted', 'Escape up not inserted'],
    },
    {
      name: 'the second Escape goes in halfway, leaving no error code',
      failures: [{ call: 'SendInput', nth: 2, result: 1 }],
      message: 'Sending the Escape key failed (error 0)',
      // The key-up that did not go in is sent at once on its own.
      keys: [...press('Escape'), 'Escape down -> 1', 'Escape up not inserted', 'Escape up -> 1'],
    },
    {
      name: 'the user switches programs during the Escape pauses',
      events: [{ at: 200, do: 'setForeground', window: OTHER }],
      message: 'Medistar lost the foreground before the patient number could be typed',
      keys: [...press('Escape')],
    },
    {
      name: 'a character is refused with a code that has the highest bit set',
      failures: [{ call: 'SendInput', nth: 4, error: 0x80070005 }],
      message: 'Typing the patient number failed (error 2147942405)',
      keys: [...press('Escape'), ...press('Escape'), ...typed('1'),
        '"2" down not inserted', '"2" up not inserted'],
    },
    {
      name: 'the foreground moves away while the number is typed',
      // Escapes end at 1000; the characters go at 1000, 1025 and 1050.
      events: [{ at: 1010, do: 'setForeground', window: OTHER }],
      message: 'Medistar lost the foreground before the patient number could be confirmed',
      keys: [...press('Escape'), ...press('Escape'), ...typed('1')],
    },
    {
      name: 'Enter is refused',
      failures: [{ call: 'SendInput', nth: 6, error: 1400 }],
      message: 'Sending the Enter key failed (error 1400)',
      keys: [...press('Escape'), ...press('Escape'), ...typed('123'),
        'Enter down not inserted', 'Enter up not inserted'],
    },
    {
      name: 'a character goes in halfway, its key-up alone is refused once and then goes in',
      failures: [{ call: 'SendInput', nth: 4, result: 1, error: 5 }, { call: 'SendInput', nth: 5, error: 1400 }],
      message: `Typing the patient number failed (error 5)${ACCESS_DENIED}`,
      keys: [...press('Escape'), ...press('Escape'), ...typed('1'),
        '"2" down -> 1', '"2" up not inserted', '"2" up not inserted', '"2" up -> 1'],
    },
    {
      name: 'Enter goes in halfway, its key-up alone is refused twice',
      failures: [{ call: 'SendInput', nth: 6, result: 1 }, { call: 'SendInput', nth: 7 }, { call: 'SendInput', nth: 8 }],
      message: 'Sending the Enter key failed (error 0)',
      keys: [...press('Escape'), ...press('Escape'), ...typed('123'),
        'Enter down -> 1', 'Enter up not inserted', 'Enter up not inserted', 'Enter up not inserted'],
      // Windows kept the key down; the desktop shows it.
      leftDown: { keysLeftDown: 1 },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ foreground: c.foreground ?? MEDISTAR, medistar: c.medistar, failures: c.failures, events: c.events });
      assert.equal(await failure(keys.openPatient(c.marker ?? MARKER, '123')), c.message);
      assert.deepEqual(keystrokes(), c.keys);
      if (c.leftDown) {
        assert.deepEqual(leftBehind(), c.leftDown);
        winsim.reset({});
      }
    });
  }
});

// The calls of each activation attempt, one line each, without the tick counts read for
// the deadline; an attempt runs from the target thread read (the current thread's id
// follows it) to the pause after it.
function attempts() {
  const log = winsim.log();
  const out = [];
  log.forEach((e, i) => {
    if (e.call !== 'GetCurrentThreadId' || log[i - 1].call !== 'GetWindowThreadProcessId') return;
    const end = log.findIndex((f, j) => j > i && f.call === 'Sleep');
    out.push(log.slice(i - 1, end).filter((f) => f.call !== 'GetTickCount64').map((f) => {
      const failed = f.failed ? ' failed' : '';
      switch (f.call) {
        case 'SystemParametersInfoW':
          return (f.action === SPI_GETFOREGROUNDLOCKTIMEOUT ? `get lock timeout param ${f.param} flags ${f.flags}`
            : f.action === SPI_SETFOREGROUNDLOCKTIMEOUT ? `set lock timeout ${f.value} param ${f.param} flags ${f.flags}`
              : `SystemParametersInfoW ${f.action}`) + failed;
        case 'AttachThreadInput':
          assert.equal(f.attaching, f.thread, 'the worker thread attaches itself');
          return `${f.attach ? 'attach' : 'detach'} ${f.attachedTo}${failed}`;
        case 'GetWindowThreadProcessId':
        case 'BringWindowToTop':
        case 'SetForegroundWindow':
        case 'SetActiveWindow':
        case 'SetFocus':
          return `${f.call} ${f.window}${failed}`;
        default:
          return f.call + failed;
      }
    }));
  });
  return out;
}

const activation = ['BringWindowToTop 1', 'SetForegroundWindow 1', 'SetActiveWindow 1', 'SetFocus 1'];
const fullAttempt = [
  'GetWindowThreadProcessId 1', 'GetCurrentThreadId', 'GetForegroundWindow', 'GetWindowThreadProcessId 3',
  'get lock timeout param 0 flags 0', `set lock timeout 0 param 0 flags ${SPIF_SENDCHANGE}`,
  'attach 600', 'attach 500', ...activation, 'detach 500', 'detach 600',
  `set lock timeout 12345 param 0 flags ${SPIF_SENDCHANGE}`,
];

test('one activation attempt: lock timeout zeroed, threads attached, all undone in order', async (t) => {
  const cases = [
    { name: 'everything succeeds', attempt: fullAttempt },
    {
      name: 'the lock timeout cannot be read, so it is neither zeroed nor restored',
      failures: [{ call: 'SystemParametersInfoW', nth: 1 }],
      attempt: fullAttempt.filter((l) => !l.startsWith('set lock'))
        .map((l) => (l.startsWith('get lock') ? `${l} failed` : l)),
    },
    {
      name: 'zeroing it fails, restoring it is still done',
      failures: [{ call: 'SystemParametersInfoW', nth: 2 }],
      attempt: fullAttempt.map((l) => (l.startsWith('set lock timeout 0') ? `${l} failed` : l)),
    },
    {
      name: 'attaching to the foreground thread fails',
      failures: [{ call: 'AttachThreadInput', nth: 1 }],
      attempt: fullAttempt.filter((l) => l !== 'detach 600').map((l) => (l === 'attach 600' ? `${l} failed` : l)),
    },
    {
      name: 'attaching to the target thread fails, the activation runs unattached',
      failures: [{ call: 'AttachThreadInput', nth: 2 }],
      attempt: fullAttempt.filter((l) => l !== 'detach 500').map((l) => (l === 'attach 500' ? `${l} failed` : l)),
    },
    {
      name: 'no foreground window: no foreground thread to attach to',
      foreground: 0,
      attempt: fullAttempt.filter((l) => !['GetWindowThreadProcessId 3', 'attach 600', 'detach 600'].includes(l)),
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ foregroundLockTimeout: 12345, foreground: c.foreground ?? OTHER, failures: c.failures });
      assert.equal(await keys.openPatient(MARKER, '1'), undefined);
      assert.deepEqual(attempts(), [c.attempt]);
    });
  }
});

test('an activation attempt held past the call\'s deadline makes no further activating call, and undoes what it did', async (t) => {
  // Alone in the line, a call with the number '1' is stale 6525 + 60000 ms after it. The
  // first attempt comes at once; one of its calls is held until 1 ms past that deadline.
  // Whatever comes after it in the attempt is not done, but the attachments made are
  // undone and the zeroed lock timeout restored; the call ends stale, without a key.
  const upTo = (line) => fullAttempt.slice(0, fullAttempt.indexOf(line) + 1);
  const restore = `set lock timeout 12345 param 0 flags ${SPIF_SENDCHANGE}`;
  const undo = ['detach 500', 'detach 600', restore];
  const cases = [
    { name: 'the read of the foreground window', hang: { call: 'GetForegroundWindow', nth: 2 },
      attempt: upTo('GetWindowThreadProcessId 3') },
    { name: 'the read of the lock timeout', hang: { call: 'SystemParametersInfoW', nth: 1 },
      attempt: upTo('get lock timeout param 0 flags 0') },
    { name: 'the zeroing of the lock timeout', hang: { call: 'SystemParametersInfoW', nth: 2 },
      attempt: [...upTo(`set lock timeout 0 param 0 flags ${SPIF_SENDCHANGE}`), restore] },
    { name: 'the attachment to the foreground thread', hang: { call: 'AttachThreadInput', nth: 1 },
      attempt: [...upTo('attach 600'), 'detach 600', restore] },
    { name: 'the attachment to Medistar\'s thread', hang: { call: 'AttachThreadInput', nth: 2 },
      attempt: [...upTo('attach 500'), ...undo] },
    { name: 'BringWindowToTop', hang: { call: 'BringWindowToTop', nth: 1 },
      attempt: [...upTo('BringWindowToTop 1'), ...undo] },
    { name: 'SetForegroundWindow', hang: { call: 'SetForegroundWindow', nth: 1 },
      attempt: [...upTo('SetForegroundWindow 1'), ...undo] },
    { name: 'SetActiveWindow', hang: { call: 'SetActiveWindow', nth: 1 },
      attempt: [...upTo('SetActiveWindow 1'), ...undo] },
    { name: 'SetFocus, the last of the attempt', hang: { call: 'SetFocus', nth: 1 }, attempt: fullAttempt },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      st.after(() => winsim.release());
      scene({ foregroundLockTimeout: 12345, hangs: [{ ...c.hang, ms: 66526 }] });
      const promise = keys.openPatient(MARKER, '1');
      await untilHeld(1);
      winsim.advance(66526);
      assert.equal(await failure(promise), STALE);
      assert.deepEqual(attempts(), [c.attempt]);
      assert.deepEqual(records(), [], 'no key, not even the key-ups of held modifiers');
      assert.deepEqual(leftBehind(), {});
    });
  }
});

test('activation: an attempt at once, then every 250 ms, a foreground test every 50 ms, 5000 ms at most', async (t) => {
  const start = 1_000_000;
  const every = (step, from, to) => Array.from({ length: (to - from) / step + 1 }, (_, i) => from + i * step);
  const cases = [
    { name: 'granted at once', attemptsAt: [0], testsAt: [0, 50], attached: [600, 500] },
    { name: 'granted on the fourth attempt', medistar: { foregroundGrantedAfter: 3 },
      attemptsAt: every(250, 0, 750), testsAt: every(50, 0, 800), attached: [600, 500] },
    { name: 'never granted: the time limit', medistar: { foregroundNever: true },
      attemptsAt: every(250, 0, 4750), testsAt: every(50, 0, 5000), attached: [600, 500], message: NO_FOREGROUND },
    { name: 'a change during the last pause still counts', medistar: { foregroundNever: true },
      events: [{ at: start + 4990, do: 'setForeground', window: MEDISTAR }],
      attemptsAt: every(250, 0, 4750), testsAt: every(50, 0, 5000), attached: [600, 500] },
    // Sleep(50) often wakes a few milliseconds late on Windows.
    { name: 'a change during the last pause counts also when that pause wakes after the limit',
      medistar: { foregroundNever: true },
      events: [{ at: start + 4990, do: 'setForeground', window: MEDISTAR },
        { before: 'Sleep', nth: 100, do: 'advanceClock', ms: 1 }],
      attemptsAt: every(250, 0, 4750), testsAt: [...every(50, 0, 4950), 5001], attached: [600, 500] },
    // The first Escape closes the dialog.
    { name: 'a dialog of Medistar in front is success without any attempt', foreground: DIALOG,
      events: [CLOSED_BY_ESCAPE], attemptsAt: [], testsAt: [0], attached: [] },
    { name: 'the next attempt counts from the end of a slow one', medistar: { foregroundGrantedAfter: 1 },
      events: [{ before: 'SetForegroundWindow', nth: 1, do: 'advanceClock', ms: 120 }],
      attemptsAt: [120, 370], testsAt: [0, ...every(50, 170, 420)], attached: [600, 500] },
    { name: 'the user brings Medistar up between two attempts', medistar: { foregroundNever: true },
      events: [{ at: start + 320, do: 'setForeground', window: DIALOG }, CLOSED_BY_ESCAPE],
      attemptsAt: [0, 250], testsAt: every(50, 0, 350), attached: [600, 500] },
    { name: 'a window that is gone before the activation is attempted unattached until the limit',
      events: [{ before: 'IsIconic', do: 'destroyWindow', window: MEDISTAR }],
      // Its thread reads as 0, so only the foreground thread is attached.
      attemptsAt: every(250, 0, 4750), testsAt: every(50, 0, 5000), attached: [600], message: NO_FOREGROUND },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ startTick: start, foreground: c.foreground ?? OTHER, medistar: c.medistar, events: c.events });
      const outcome = keys.openPatient(MARKER, '1');
      if (c.message) {
        assert.equal(await failure(outcome), c.message);
        assert.equal(winsim.now() - start, 5000);
        assert.deepEqual(records(), []);
      } else {
        assert.equal(await outcome, undefined);
      }
      // Up to the modifier release: the activation's own calls only.
      const log = winsim.log();
      const end = log.findIndex((e) => e.call === 'GetAsyncKeyState');
      const activationLog = end < 0 ? log : log.slice(0, end);
      assert.deepEqual(activationLog.filter((e) => e.call === 'SetForegroundWindow').map((e) => e.t - start),
        c.attemptsAt);
      const tests = activationLog.filter((e, i) => e.call === 'GetForegroundWindow'
        && activationLog[i - 1].call !== 'GetCurrentThreadId');
      assert.deepEqual(tests.map((e) => e.t - start), c.testsAt);
      const attached = calls('AttachThreadInput').filter((e) => e.attach).map((e) => e.attachedTo);
      assert.deepEqual([...new Set(attached)], c.attached);
      if (c.attemptsAt.length === 0) {
        assert.deepEqual(calls('SystemParametersInfoW'), [], 'the lock timeout is left alone');
      }
    });
  }
});

test('an activation attempt that blocks and returns after the 5000 ms limit fails, whatever it then finds', async (t) => {
  // The attempt at 0 hangs in SetForegroundWindow (Medistar does not answer) and is then
  // granted: Medistar is in front at the next test, 50 ms after the attempt returns.
  // Back after the call's deadline (6525 + 60000 ms after it), the attempt makes no
  // further activating call and the call ends stale.
  const rest = ['SetActiveWindow', 'SetFocus'];
  const cases = [
    { name: 'back in time for a test at the limit', ms: 4950, message: null, rest },
    { name: 'back before the limit, the test after the pause past it', ms: 4951, message: null, rest },
    { name: 'back at the limit', ms: 5000, message: null, rest },
    { name: 'back 1 ms after the limit', ms: 5001, message: NO_FOREGROUND, rest },
    { name: 'back at the call\'s deadline', ms: 66525, message: NO_FOREGROUND, rest },
    { name: 'back 1 ms after the call\'s deadline', ms: 66526, message: STALE, rest: [] },
    { name: 'back after three minutes', ms: 180000, message: STALE, rest: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      st.after(() => winsim.release());
      scene({ hangs: [{ call: 'SetForegroundWindow', nth: 1, ms: c.ms }] });
      const promise = keys.openPatient(MARKER, '1');
      await untilHeld(1);
      winsim.advance(c.ms);
      if (c.message === null) {
        assert.equal(await promise, undefined);
        assert.equal(keyDowns(), 'EE1R');
      } else {
        assert.equal(await failure(promise), c.message);
        assert.deepEqual(records(), [], 'no key, not even the key-ups of held modifiers');
      }
      assert.deepEqual(calls('SetForegroundWindow').map((e) => e.granted), [true]);
      assert.deepEqual(calls(...rest).map((e) => e.call), c.rest);
      assert.deepEqual(leftBehind(), {});
    });
  }
});

test('options: defaults, bounds, and how they are read', async (t) => {
  const defaults = { escapeDelayMs: 400, afterEscapeDelayMs: 600, interKeyDelayMs: 25, escapeCount: 2 };
  const trace = [];
  const tracing = new Proxy({ escapeCount: 3 }, {
    has(target, key) { trace.push(`has ${String(key)}`); return key in target; },
    get(target, key) { trace.push(`get ${String(key)}`); return target[key]; },
  });
  const fn = Object.assign(function options() {}, { escapeCount: 4, interKeyDelayMs: 0 });
  const boom = new Error('options getter failed');
  const cases = [
    { name: 'no options', args: [] },
    { name: 'undefined', args: [undefined] },
    { name: 'null', args: [null] },
    { name: 'a number', args: [1] },
    { name: 'a string', args: ['escapeCount'] },
    { name: 'a boolean', args: [true] },
    { name: 'an empty object', args: [{}] },
    { name: 'an object after the third argument is ignored', args: [undefined, { escapeCount: 1 }] },
    { name: 'escapeCount 1', args: [{ escapeCount: 1 }], expect: { escapeCount: 1 } },
    { name: 'escapeCount 5.9 is cut to 5', args: [{ escapeCount: 5.9 }], expect: { escapeCount: 5 } },
    ...[0, 6, -1, 0.5, 60000, NaN, '3'].map((v) => ({ name: `escapeCount ${String(v)} gives 2`, args: [{ escapeCount: v }] })),
    { name: 'escapeDelayMs 60000', args: [{ escapeDelayMs: 60000 }], expect: { escapeDelayMs: 60000 } },
    { name: 'escapeDelayMs 12.9 is cut to 12', args: [{ escapeDelayMs: 12.9 }], expect: { escapeDelayMs: 12 } },
    { name: 'escapeDelayMs NaN reads as 0', args: [{ escapeDelayMs: NaN }], expect: { escapeDelayMs: 0 } },
    { name: 'escapeDelayMs -0 reads as 0', args: [{ escapeDelayMs: -0 }], expect: { escapeDelayMs: 0 } },
    ...[60000.5, -1, '100', Infinity, -Infinity, null, 10n].map((v) => ({
      name: `escapeDelayMs ${typeof v === 'string' ? `'${v}'` : String(v)} gives 400`, args: [{ escapeDelayMs: v }],
    })),
    { name: 'afterEscapeDelayMs 0 still pauses for 0', args: [{ afterEscapeDelayMs: 0 }], expect: { afterEscapeDelayMs: 0 } },
    { name: 'interKeyDelayMs 0 means no pause between characters', args: [{ interKeyDelayMs: 0 }], expect: { interKeyDelayMs: 0 } },
    { name: 'escapeCount 1 leaves escapeDelayMs unused', args: [{ escapeCount: 1, escapeDelayMs: 7, afterEscapeDelayMs: 9 }],
      expect: { escapeCount: 1, escapeDelayMs: 7, afterEscapeDelayMs: 9 } },
    { name: 'an inherited option counts', args: [Object.create({ escapeCount: 3 })], expect: { escapeCount: 3 } },
    { name: 'a getter runs', args: [{ get interKeyDelayMs() { return 5; } }], expect: { interKeyDelayMs: 5 } },
    { name: 'a function object is read like an object', args: [fn], expect: { escapeCount: 4, interKeyDelayMs: 0 } },
    { name: 'a Proxy is asked has, then get, in the option order', args: [tracing], expect: { escapeCount: 3 },
      trace: ['has escapeDelayMs', 'has afterEscapeDelayMs', 'has interKeyDelayMs', 'has escapeCount', 'get escapeCount'] },
    { name: 'a getter that throws makes the call throw and nothing happens',
      args: [{ get afterEscapeDelayMs() { throw boom; } }], throws: boom },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ foreground: MEDISTAR });
      trace.length = 0;
      if (c.throws) {
        assert.throws(() => keys.openPatient(MARKER, '12', ...c.args), (error) => error === c.throws);
        assert.deepEqual(winsim.log(), [], 'nothing converted');
        // Jobs run in call order: a job of the call that threw would type before this one.
        await keys.openPatient(MARKER, '3');
        assert.equal(keyDowns(), 'EE3R');
        return;
      }
      assert.equal(await keys.openPatient(MARKER, '12', ...c.args), undefined);
      const o = { ...defaults, ...c.expect };
      assert.deepEqual(keystrokes().filter((k) => k.startsWith('Escape down')).length, o.escapeCount);
      assert.deepEqual(sleeps(), [
        ...Array(o.escapeCount - 1).fill(o.escapeDelayMs), o.afterEscapeDelayMs,
        ...(o.interKeyDelayMs ? [o.interKeyDelayMs, o.interKeyDelayMs] : []), 200,
      ]);
      if (c.trace) assert.deepEqual(trace, c.trace);
    });
  }
});

// Each call's keystrokes as one letter per key-down: E Escape, R Enter, the characters
// themselves.
function keyDowns() {
  return records().filter((r) => r.inserted && !(r.dwFlags & KEYEVENTF_KEYUP))
    .map((r) => (r.wVk === VK.Escape ? 'E' : r.wVk === VK.Enter ? 'R' : String.fromCharCode(r.wScan)))
    .join('');
}
