'use strict';
// The simulated desktop's scripted failures, hangs and events name the calls they are
// about (a search's condition, the key a SendInput sends, the window a call is on), and
// count only those: a change fires right before the call it names wherever that call
// stands in the run.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim } = require('./sim');
const { DIALOG, MAIN, xconcept, node, run } = require('./uia-fixture');

const opener = load('uia-opener');

// The fixture with a number field that only takes keystrokes, typed into with SendInput.
function typedScene() {
  const scene = xconcept();
  node(scene, 'number').patterns = [];
  return scene;
}

// A marker in the log right before the call the event fires on.
const MARK = { do: 'openPatient', field: 'number' };

// The log entry right after the marker.
function marked() {
  const log = winsim.log();
  const at = log.findIndex((e) => e.call === 'patientOpened');
  assert.notEqual(at, -1, 'the event never fired');
  return { entry: log[at + 1], input: log[at + 2], before: log.slice(0, at) };
}

test('an event fires right before the call it names', async (t) => {
  const cases = [
    { name: 'a search by its condition, the method alone naming it',
      event: { before: 'FindFirst', condition: "automationId '1013'" },
      call: 'IUIAutomationElement::FindFirst', fields: { condition: "automationId is '1013'" } },
    { name: 'a search by its condition inside where',
      event: { before: 'IUIAutomationElement::FindFirst', where: { condition: "name 'toolbutton6'" } },
      call: 'IUIAutomationElement::FindFirst', fields: { condition: "name contains (any case) 'toolbutton6'" } },
    { name: 'the condition made for a search',
      event: { before: 'CreatePropertyCondition', condition: "automationId '1'" },
      call: 'IUIAutomation::CreatePropertyCondition', fields: { text: '1' } },
    { name: 'a call on a window, by a logged argument',
      event: { before: 'GetWindowThreadProcessId', where: { window: DIALOG } },
      call: 'GetWindowThreadProcessId', fields: { window: DIALOG } },
    { name: 'the SendInput of a character', typed: true,
      event: { before: 'SendInput', where: { key: '2' } }, call: 'SendInput', input: { wScan: '2'.charCodeAt(0) } },
    { name: 'the SendInput of a key-up of a virtual key', typed: true,
      event: { before: 'SendInput', where: { key: 0x41, up: true } }, call: 'SendInput', input: { wVk: 0x41, dwFlags: 2 } },
    { name: 'the second matching call', typed: true,
      event: { before: 'SendInput', where: { up: false, window: DIALOG }, nth: 2 }, call: 'SendInput',
      input: { wVk: 0x41, dwFlags: 0 } },
    { name: 'the SendInput of a click', mouse: true,
      event: { before: 'SendInput', where: { button: 'left', up: false, window: DIALOG } }, call: 'SendInput',
      input: { type: 0, dwFlags: 2 } },
    { name: 'the call after another one', typed: true,
      event: { before: 'GetForegroundWindow', since: { call: 'SendInput', where: { key: '1' } } },
      call: 'GetForegroundWindow', after: { call: 'input', wScan: '1'.charCodeAt(0) } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const scene = c.typed ? typedScene() : xconcept();
      if (c.mouse) Object.assign(node(scene, 'search'), { patterns: [], point: { x: 400, y: 300 } });
      scene.events = [{ ...c.event, ...MARK }];
      await run(opener, scene, 'x.concept', '12');
      const { entry, input, before } = marked();
      assert.equal(entry.call, c.call);
      for (const [key, value] of Object.entries(c.fields ?? {})) assert.equal(entry[key], value);
      for (const [key, value] of Object.entries(c.input ?? {})) assert.equal(input[key], value);
      if (c.after) {
        const last = before.filter((e) => e.call === c.after.call).at(-1);
        assert.equal(last.wScan, c.after.wScan);
      }
    });
  }
});

test('an event whose call never comes does not fire, and a window not matched is passed over', async () => {
  const scene = xconcept();
  scene.events = [{ before: 'FindFirst', condition: "automationId 'no control has it'", ...MARK },
    { before: 'GetWindowThreadProcessId', where: { window: 0x999 }, ...MARK }];
  const outcome = await run(opener, scene);
  assert.equal(outcome.error, undefined);
  assert.deepEqual(winsim.log().filter((e) => e.call === 'patientOpened').map((e) => e.number), ['12345']);
});

test('a failure counts only the calls it names', async () => {
  // The search for the number field fails; the searches before it do not count.
  const scene = xconcept();
  scene.failures = [{ call: 'FindFirst', condition: "automationId '1013'", nth: 1, result: 0x80004005 | 0 }];
  await run(opener, scene);
  const failed = winsim.log().filter((e) => e.failed);
  assert.deepEqual(failed.map((e) => [e.call, e.condition]),
    [['IUIAutomationElement::FindFirst', "automationId is '1013'"]]);
  const thread = { ...xconcept(), failures: [{ call: 'GetWindowThreadProcessId', where: { window: DIALOG }, nth: 0 }] };
  await run(opener, thread);
  const calls = winsim.log().filter((e) => e.call === 'GetWindowThreadProcessId');
  assert.ok(calls.some((e) => e.window === MAIN && !e.failed));
  assert.ok(calls.some((e) => e.window === DIALOG));
  for (const e of calls) assert.equal(e.failed === true, e.window === DIALOG);
});
