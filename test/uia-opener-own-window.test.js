'use strict';
// A click of uia-opener lands only where the control's own top-level window lies under
// its point: not on a message box of x.concept that came over the control, nor on any
// other window of x.concept's that covers the point, although they are x.concept's too.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, calls, leftBehind } = require('./sim');
const { MAIN, DIALOG, XCONCEPT_PROCESS, FOCUSED, xconcept, node, run, activated, opened } = require('./uia-fixture');

const opener = load('uia-opener');

const BOX = 0x500;
const POPUP = 0x600;

test.afterEach(() => {
  assert.deepEqual(leftBehind(), {}, 'the simulated desktop shows resources left behind');
});

// The four controls, each clicked with the mouse at its own point, in the order of the
// run, with the window that holds it and the message of its step.
const CONTROLS = [
  { id: 'toolbutton', point: { x: 50, y: 50 }, window: MAIN, error: 'Clicking the patient search button failed' },
  { id: 'further', point: { x: 300, y: 200 }, window: DIALOG, error: "Clicking 'Weitere Suchmoeglichkeiten' failed" },
  { id: 'search', point: { x: 400, y: 300 }, window: DIALOG, error: 'Clicking the search button failed' },
  { id: 'confirm', point: { x: 400, y: 400 }, window: DIALOG, error: 'Clicking the confirm button failed' },
];

// The fixture with every control clicked with the mouse, the number field reached through
// the further search options, and a hidden message box of x.concept: owned by the
// control's window, lying over the control's point, its OK button right there.
function sceneWithBox(control) {
  const scene = xconcept({ numberShown: false });
  for (const c of CONTROLS) Object.assign(node(scene, c.id), { patterns: [], point: c.point });
  const { x, y } = control.point;
  scene.windows.unshift({ id: BOX, title: 'x.concept', processId: XCONCEPT_PROCESS, threadId: 70,
    owner: control.window, visible: false, rect: { left: x - 80, top: y - 40, right: x + 80, bottom: y + 40 } });
  scene.uia.push({ id: 'box', window: BOX, children: [{ id: 'boxOk', name: 'OK', point: control.point }] });
  return scene;
}

test("a message box of x.concept over the control takes no click", async (t) => {
  // The two tests of a click are a WindowFromPoint each, after the control's clickable
  // point was read: before the cursor moves, and right before the click. The box comes up
  // at either.
  const moments = [
    { name: 'before the cursor is moved', test: 1, cursorMoved: false },
    { name: 'right before the click', test: 2, cursorMoved: true },
  ];
  for (const [index, control] of CONTROLS.entries()) {
    for (const moment of moments) {
      await t.test(`${control.id}, ${moment.name}`, async () => {
        const scene = sceneWithBox(control);
        scene.events = [{ before: 'WindowFromPoint', since: { call: 'GetClickablePoint', where: { element: control.id } },
          nth: moment.test, do: 'setVisible', window: BOX, value: true }];
        const outcome = await run(opener, scene);
        assert.equal(outcome.error, control.error);
        // The clicks before it went through; this one was not made, nor anything after it.
        assert.deepEqual(activated(), CONTROLS.slice(0, index).map((c) => c.id));
        assert.equal(calls('input').length, 2 * index);
        assert.equal(calls('SetCursorPos').length, index + (moment.cursorMoved ? 1 : 0));
        assert.deepEqual(opened(), []);
      });
    }
  }
  // Bringing the dialog to the front, as focusing the number field does, keeps its own
  // message box above it.
  await t.test('search, the box up before the number field was focused', async () => {
    const scene = sceneWithBox(CONTROLS[2]);
    scene.events = [{ before: FOCUSED.call, where: FOCUSED.where, do: 'setVisible', window: BOX, value: true }];
    const outcome = await run(opener, scene);
    assert.equal(outcome.error, 'Clicking the search button failed');
    assert.deepEqual(activated(), ['toolbutton', 'further']);
    assert.equal(calls('input').length, 4);
  });
  await t.test('no box comes up', async () => {
    const outcome = await run(opener, sceneWithBox(CONTROLS[2]));
    assert.equal(outcome.error, undefined);
    assert.deepEqual(activated(), CONTROLS.map((c) => c.id));
    assert.deepEqual(calls('input').map((r) => r.window), [MAIN, MAIN, ...Array(6).fill(DIALOG)]);
    assert.deepEqual(opened(), ['12345']);
  });
});

test('another window of x.concept over only the point of the control takes no click', async (t) => {
  const popup = (rect, w = {}) => ({ id: POPUP, title: '', processId: XCONCEPT_PROCESS, threadId: 70, rect, ...w });
  const overPoint = { left: 390, top: 290, right: 410, bottom: 310 };
  const cases = [
    // A tooltip or a drop-down list of x.concept, a top-level window of its own.
    { name: 'a popup of x.concept over the point', window: popup(overPoint, { topmost: true }), clicked: false },
    { name: 'a popup owned by the dialog over the point', window: popup(overPoint, { owner: DIALOG }), clicked: false },
    { name: 'a popup of x.concept beside the point', window: popup({ left: 420, top: 290, right: 440, bottom: 310 },
      { topmost: true }), clicked: true },
    // A child window lies in the dialog: its top-level window is the dialog's.
    { name: 'a child window of the dialog over the point', window: popup(overPoint, { parent: DIALOG }), clicked: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const scene = xconcept();
      Object.assign(node(scene, 'search'), { patterns: [], point: { x: 400, y: 300 } });
      scene.windows.unshift(c.window);
      const outcome = await run(opener, scene);
      if (c.clicked) {
        assert.equal(outcome.error, undefined);
        assert.deepEqual(activated(), ['toolbutton', 'search', 'confirm']);
        return;
      }
      assert.equal(outcome.error, 'Clicking the search button failed');
      assert.deepEqual(calls('SetCursorPos', 'SendInput'), [], 'no click');
      assert.deepEqual(activated(), ['toolbutton']);
    });
  }
});

test("the control's own window is the dialog's, the main window's or the dialog pane's", async (t) => {
  // The top-level window the click must find under the point, and where it lands.
  const cases = [
    { name: 'a dialog of its own', root: DIALOG },
    // The patient search as a pane of the main window, without a window of its own.
    { name: 'a pane of the main window', root: MAIN,
      scene: (s) => {
        const dialog = s.uia.pop();
        delete dialog.window;
        s.windows = s.windows.filter((w) => w.id !== DIALOG);
        s.uia[0].children.push({ ...dialog, name: 'Patient suchen', hidden: false });
      } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const scene = xconcept();
      Object.assign(node(scene, 'search'), { patterns: [], point: { x: 400, y: 300 } });
      c.scene?.(scene);
      const outcome = await run(opener, scene);
      assert.equal(outcome.error, undefined);
      assert.deepEqual(calls('input').map((r) => r.window), [c.root, c.root]);
      assert.deepEqual(opened(), ['12345']);
    });
  }
});
