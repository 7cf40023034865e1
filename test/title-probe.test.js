'use strict';
// title-probe on the simulated desktop: which Medistar window counts as the patient
// window, and what getOpenedWindowTitle() hands back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim, calls, leftBehind } = require('./sim');

const probe = load('title-probe');

const WS_THICKFRAME = 0x00040000;
const WS_DLGFRAME = 0x00400000;
const MEDISTAR = 'C:\\Program Files\\Medistar\\m42t.exe';
const PATIENT = 'T1 Müller, Anna - MEDISTAR';

// A desktop with Medistar (process 100) and another program (process 200).
function scene({ windows, processes, ...rest }) {
  winsim.reset({
    processes: processes ?? [
      { id: 100, image: MEDISTAR },
      { id: 200, image: 'C:\\Tools\\lookalike.exe' },
    ],
    windows: windows.map((w, i) => ({
      id: i + 1, processId: 100, threadId: 500 + i, style: WS_THICKFRAME, ...w,
    })),
    ...rest,
  });
}

test.afterEach(() => {
  assert.deepEqual(leftBehind(), {}, 'the simulated desktop shows resources left behind');
});

test('no Medistar at all resolves with null', async () => {
  winsim.reset({});
  assert.equal(await probe.getOpenedWindowTitle(), null);
  assert.deepEqual(calls('OpenProcess'), []);
});

test('which windows the search takes', async (t) => {
  const cases = [
    { name: 'a patient window', windows: [{ title: PATIENT }], expected: PATIENT },
    { name: 'a window without sizing border', windows: [{ title: PATIENT, style: WS_DLGFRAME }], expected: null },
    { name: 'a hidden window with sizing border', windows: [{ title: PATIENT, visible: false }], expected: PATIENT },
    { name: 'a minimised window', windows: [{ title: PATIENT, minimized: true }], expected: PATIENT },
    { name: 'an empty title', windows: [{ title: '' }], expected: null },
    { name: 'a look-alike of another program', windows: [{ title: PATIENT, processId: 200 }], expected: null },
    {
      name: 'a look-alike before the real window',
      windows: [{ title: 'T9 look-alike MEDISTAR', processId: 200 }, { title: PATIENT }],
      expected: PATIENT,
    },
    { name: 'a window whose process id reads as 0', windows: [{ title: PATIENT, processId: 0 }], expected: null },
    {
      name: 'the first of two patient windows in enumeration order',
      windows: [{ title: 'T2 second - MEDISTAR' }, { title: PATIENT }],
      expected: 'T2 second - MEDISTAR',
    },
    {
      name: 'a non-patient Medistar window before the patient window',
      windows: [{ title: 'MEDISTAR Hauptfenster' }, { title: PATIENT }],
      expected: PATIENT,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ windows: c.windows });
      assert.equal(await probe.getOpenedWindowTitle(), c.expected);
    });
  }
});

test('the image file name decides whether a process is Medistar', async (t) => {
  const cases = [
    ['C:\\Programme\\M42\\m42t.exe', true],
    ['C:\\PROGRAMME\\M42\\M42T.EXE', true],
    ['C:/Programme/M42/m42t.exe', true],
    ['C:\\Programme/M42\\x/m42t.exe', true],
    ['m42t.exe', true],
    ['M42t.Exe', true],
    ['C:\\Programme\\M42\\m42t.exe.bak', false],
    ['C:\\Programme\\M42\\xm42t.exe', false],
    ['C:\\Programme\\M42\\m42t.ex', false],
    ['C:\\Programme\\m42t.exe\\', false],
    ['C:\\Programme\\M42\\m42ţ.exe', false],
    // MAX_PATH counts the terminator: 259 code units fit, 260 do not.
    ['C:\\' + 'a'.repeat(259 - 3 - 9) + '\\m42t.exe', true],
    ['C:\\' + 'a'.repeat(260 - 3 - 9) + '\\m42t.exe', false],
  ];
  for (const [image, isMedistar] of cases) {
    await t.test(`${image.length > 40 ? `${image.length} code units` : image}`, async () => {
      scene({ processes: [{ id: 100, image }], windows: [{ title: PATIENT }] });
      assert.equal(await probe.getOpenedWindowTitle(), isMedistar ? PATIENT : null);
      const [query] = calls('QueryFullProcessImageNameW');
      assert.equal(query.flags, 0);
      assert.equal(query.size, 260);
    });
  }
});

test('a process that cannot be opened or queried is skipped and the search goes on', async (t) => {
  const cases = [
    { name: 'OpenProcess refused', blocked: { canOpen: false }, opened: 1 },
    { name: 'image path cannot be read', blocked: { canQuery: false }, opened: 2 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({
        processes: [{ id: 100, image: MEDISTAR, ...c.blocked }, { id: 101, image: MEDISTAR }],
        windows: [{ title: 'T1 blocked - MEDISTAR' }, { title: PATIENT, processId: 101 }],
      });
      assert.equal(await probe.getOpenedWindowTitle(), PATIENT);
      const opens = calls('OpenProcess');
      assert.deepEqual(opens.map((o) => [o.access, o.inherit, o.processId]), [[0x1000, 0, 100], [0x1000, 0, 101]]);
      assert.equal(calls('CloseHandle').length, c.opened, 'every opened handle is closed');
    });
  }
});

test('failing window queries only remove that window from the search', async (t) => {
  // The first window, a patient window of a Medistar process of its own (101), before
  // the patient window.
  const FIRST = 1;
  const OPEN_FIRST = { call: 'OpenProcess', where: { processId: 101 } };
  const cases = [
    { name: 'style cannot be read', failures: [{ call: 'GetWindowLongW', where: { window: FIRST }, nth: 1, error: 1400 }] },
    { name: 'title cannot be read', failures: [{ call: 'GetWindowTextW', where: { window: FIRST }, nth: 1, error: 1400 }] },
    { name: 'process id cannot be read',
      failures: [{ call: 'GetWindowThreadProcessId', where: { window: FIRST }, nth: 1, error: 1400 }] },
    { name: 'process cannot be opened', failures: [{ ...OPEN_FIRST, nth: 1, error: 5 }] },
    { name: 'image path query fails',
      failures: [{ call: 'QueryFullProcessImageNameW', since: OPEN_FIRST, nth: 1, error: 31 }] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({
        processes: [{ id: 100, image: MEDISTAR }, { id: 101, image: MEDISTAR }],
        windows: [{ title: 'T1 first - MEDISTAR', processId: 101 }, { title: PATIENT }],
        failures: c.failures,
      });
      assert.equal(await probe.getOpenedWindowTitle(), PATIENT);
    });
  }
  await t.test('a failed enumeration resolves with null', async () => {
    scene({ windows: [{ title: PATIENT }], failures: [{ call: 'EnumWindows', error: 5 }] });
    assert.equal(await probe.getOpenedWindowTitle(), null);
  });
});

test('a process is opened only for windows whose title passes', async () => {
  scene({ windows: [{ title: 'Medistar - Termine' }, { title: 'T1 other program - MEDISTAR', processId: 200 }, { title: PATIENT }] });
  assert.equal(await probe.getOpenedWindowTitle(), PATIENT);
  assert.deepEqual(calls('OpenProcess').map((c) => c.processId), [200, 100]);
});

test('the shape of a patient window title', async (t) => {
  const cases = [
    ['T1 MEDISTAR', true],                 // 11 code units
    ['T1MEDISTAR', false],                 // 10 code units
    ['t1 Patient MEDISTAR', false],
    ['TA Patient MEDISTAR', false],
    ['T  Patient MEDISTAR', false],
    ['1T Patient MEDISTAR', false],
    ['T0 Patient MEDISTAR', true],
    ['T9 Patient MEDISTAR', true],
    ['T² Patient MEDISTAR', true],         // U+00B2
    ['T³ Patient MEDISTAR', true],         // U+00B3
    ['T¹ Patient MEDISTAR', true],         // U+00B9
    ['T¼ Patient MEDISTAR', false],        // U+00BC, a number but not one of the digits
    ['T\u0663 Patient MEDISTAR', true],    // ARABIC-INDIC DIGIT THREE
    ['T\uFF15 Patient MEDISTAR', true],    // FULLWIDTH DIGIT FIVE
    ['T\u0100 Patient MEDISTAR', false],   // a letter above U+00FF
    ['T\uFFFF Patient MEDISTAR', false],
    ['T1 Patient Medistar', false],
    ['T1 Patient medistar', false],
    ['T1 Patient MEDIStar', false],
    ['T1 Patient MEDI STAR', false],
    ['T1 MEDISTAR Patient', true],
    ['T1 Patient - MEDISTARX', true],
  ];
  for (const [title, passes] of cases) {
    await t.test(JSON.stringify(title), async () => {
      scene({ windows: [{ title }] });
      assert.equal(await probe.getOpenedWindowTitle(), passes ? title : null);
    });
  }
});

test('the system is asked about digits only above U+00FF, and a refusal means no digit', async () => {
  scene({ windows: [{ title: 'T\u0663 Patient MEDISTAR' }], failures: [{ call: 'GetStringTypeW', error: 87 }] });
  assert.equal(await probe.getOpenedWindowTitle(), null);
  const [asked] = calls('GetStringTypeW');
  assert.deepEqual([asked.infoType, asked.size], [1, 1]);

  scene({ windows: [{ title: 'T² Patient MEDISTAR' }] });
  assert.equal(await probe.getOpenedWindowTitle(), 'T² Patient MEDISTAR');
  assert.deepEqual(calls('GetStringTypeW'), []);
});

test('the title is read again after the search and handed over only when it is still a patient title', async (t) => {
  // The reading after the search is the first after the check of the window's process.
  const SECOND_READING = { call: 'GetWindowTextW', since: { call: 'QueryFullProcessImageNameW' } };
  const cases = [
    { name: 'changed to another patient', event: { do: 'setTitle', window: 1, title: 'T2 Schmidt - MEDISTAR' }, expected: 'T2 Schmidt - MEDISTAR' },
    // The patient closed: the main window's title, which Velmora must not show as a patient.
    { name: 'retitled to a title that is not a patient\'s', event: { do: 'setTitle', window: 1, title: 'MEDISTAR - Praxis A' },
      expected: null },
    { name: 'retitled to a title one code unit too short', event: { do: 'setTitle', window: 1, title: 'T1MEDISTAR' },
      expected: null },
    { name: 'window closed', event: { do: 'destroyWindow', window: 1 }, expected: null },
    { name: 'title cleared', event: { do: 'setTitle', window: 1, title: '' }, expected: null },
    { name: 'the second reading fails', failures: [{ ...SECOND_READING, nth: 1, error: 5 }], expected: null },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ windows: [{ title: PATIENT }], events: c.event ? [{ before: SECOND_READING.call, since: SECOND_READING.since, ...c.event }] : [],
        failures: c.failures });
      assert.equal(await probe.getOpenedWindowTitle(), c.expected);
      const reads = calls('GetWindowTextW');
      assert.deepEqual(reads.map((r) => r.size), [256, 256]);
    });
  }
});

test('titles come back as their exact text', async (t) => {
  const long = `T1 ${'x'.repeat(240)} MEDISTAR`;
  const cases = [
    { name: 'umlauts and sharp s', title: 'T1 Jürgen Größe-Öz - MEDISTAR', expected: 'T1 Jürgen Größe-Öz - MEDISTAR' },
    { name: 'a character outside the BMP', title: 'T1 Ana 😀 - MEDISTAR', expected: 'T1 Ana 😀 - MEDISTAR' },
    { name: 'an embedded NUL', title: 'T1 A\u0000B - MEDISTAR', expected: 'T1 A\u0000B - MEDISTAR' },
    { name: 'a lone high surrogate', title: 'T1 A\uD83D B - MEDISTAR', expected: 'T1 A\uFFFD B - MEDISTAR' },
    { name: 'a lone low surrogate', title: 'T1 A\uDE00 B - MEDISTAR', expected: 'T1 A\uFFFD B - MEDISTAR' },
    { name: 'exactly 255 code units', title: long.padEnd(255, '.'), expected: long.padEnd(255, '.') },
    { name: 'cut after 255 code units', title: long.padEnd(300, '.'), expected: long.padEnd(255, '.') },
    {
      name: 'cut in the middle of a surrogate pair',
      title: `${long.padEnd(254, '.')}😀 rest`,
      expected: `${long.padEnd(254, '.')}\uFFFD`,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      scene({ windows: [{ title: c.title }] });
      assert.equal(await probe.getOpenedWindowTitle(), c.expected);
    });
  }
  await t.test('"MEDISTAR" only beyond the 255th code unit does not count', async () => {
    scene({ windows: [{ title: `T1 ${'x'.repeat(260)} MEDISTAR` }] });
    assert.equal(await probe.getOpenedWindowTitle(), null);
  });
});

test('overlapping calls each search anew and each settle', async () => {
  scene({ windows: [{ title: PATIENT }] });
  const results = await Promise.all([probe.getOpenedWindowTitle(), probe.getOpenedWindowTitle(), probe.getOpenedWindowTitle()]);
  assert.deepEqual(results, [PATIENT, PATIENT, PATIENT]);
  assert.equal(calls('EnumWindows').length, 3);
});
