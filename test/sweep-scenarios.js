'use strict';
// The main scenarios of the three modules, as the fault sweep and the hang sweep run them:
// each a scene of the simulated desktop and the one call that succeeds in it.
const { load } = require('./sim');
const { xconcept, node, E_FAIL, E_POINTER } = require('./uia-fixture');
const { medistarScene } = require('./medistar-fixture');

const keys = load('keys-opener');
const uia = load('uia-opener');
const probe = load('title-probe');

const MEDISTAR_TITLE = 'T1 Müller, Anna - MEDISTAR Praxis Dr. Sommer';

// Medistar minimised or not behind another program, with a modifier key down.
function medistar({ minimized = false } = {}) {
  return medistarScene({
    medistar: { title: MEDISTAR_TITLE, minimized },
    keysDown: [0xa1],  // the right Shift key, so that ReleaseHeldModifiers sends key-ups
  });
}

// Medistar's message box in front at the call: the first Escape closes it, and the
// marker's window is in front again before the second.
function medistarDialog() {
  const scene = medistar();
  scene.windows.unshift({ id: 2, title: 'Hinweis', processId: 100, threadId: 500, style: 0 });
  scene.foreground = 2;
  scene.events = [
    { before: 'SendInput', where: { key: 0x1b, up: false }, nth: 2, do: 'destroyWindow', window: 2 },
    { before: 'SendInput', where: { key: 0x1b, up: false }, nth: 2, do: 'setForeground', window: 1 },
  ];
  return scene;
}

// Every control clicked with the mouse at a point of its own, the number field reached
// through the further search options and typed into.
function uiaMouseScene() {
  const scene = uiaScene({ typed: true, numberShown: false });
  const points = { toolbutton: { x: 50, y: 50 }, further: { x: 300, y: 200 }, search: { x: 400, y: 300 },
    confirm: { x: 400, y: 400 } };
  for (const [id, point] of Object.entries(points)) Object.assign(node(scene, id), { patterns: [], point });
  return scene;
}

// typed: the number field has no Value pattern and the confirm button no pattern at all,
// so the number is typed and the button clicked with the mouse; the right Shift key is
// down, so that the held modifiers are released before the typing.
function uiaScene({ typed = false, value, ...options } = {}) {
  const scene = xconcept(options);
  if (value !== undefined) node(scene, 'number').value = value;
  if (typed) {
    node(scene, 'number').patterns = [];
    Object.assign(node(scene, 'confirm'), { patterns: [], point: { x: 400, y: 400 } });
    scene.keysDown = [0xa1];
  }
  scene.messages = [
    { code: E_FAIL, text: 'Unbekannter Fehler\r\n' },
    { code: E_POINTER, text: 'Ungültiger Zeiger\r\n' },
  ];
  return scene;
}

// longestMs: the longest regular time of the call, from which the module's line reckons
// its deadline. keys-opener with its default options and four digits: restore 300,
// activation 5000, Escape pauses 400 and 600, 4 x 25, 200 before Enter. uia-opener: its
// waits, the waits of four clicked controls to be enabled, the pauses after the restore
// and after three clicks.
const KEYS_LONGEST_MS = 300 + 5000 + 400 + 600 + 4 * 25 + 200;
const UIA_LONGEST_MS = 65700 + 4 * 2000 + 300 + 3 * 200;

const scenarios = [
  { name: 'title-probe: the patient window is found', module: 'title-probe', succeeds: { value: MEDISTAR_TITLE },
    scene: () => medistar(), call: () => probe.getOpenedWindowTitle() },
  { name: 'keys-opener: Medistar in the background', module: 'keys-opener', succeeds: { value: undefined },
    scene: () => medistar(), call: () => keys.openPatient('Praxis', '4711'), longestMs: KEYS_LONGEST_MS },
  { name: 'keys-opener: Medistar minimised', module: 'keys-opener', succeeds: { value: undefined },
    scene: () => medistar({ minimized: true }), call: () => keys.openPatient('Praxis', '4711'),
    longestMs: KEYS_LONGEST_MS },
  { name: 'keys-opener: a message box of Medistar in front, closed by the first Escape', module: 'keys-opener',
    succeeds: { value: undefined }, scene: () => medistarDialog(), call: () => keys.openPatient('Praxis', '4711'),
    longestMs: KEYS_LONGEST_MS,
    // For the fault sweep: what a single failure may change in this scene alone.
    mayResolve: {
      GetWindowLongW: 'the first window of the search is the message box, no candidate whatever its style',
    },
    mayChangeEffect: {
      GetForegroundWindow: 'a foreground test that fails is followed by an activation of the marker\'s window, '
        + 'which then takes the first Escape instead of the message box',
      GetWindowThreadProcessId: 'as GetForegroundWindow',
    } },
  { name: 'uia-opener: the number field at once', module: 'uia-opener', succeeds: { value: undefined },
    scene: () => uiaScene(), call: () => uia.openPatient('x.concept', '12345'), longestMs: UIA_LONGEST_MS },
  { name: 'uia-opener: the number field through Weitere Suchmöglichkeiten', module: 'uia-opener',
    succeeds: { value: undefined },
    scene: () => uiaScene({ numberShown: false }), call: () => uia.openPatient('x.concept', '12345'),
    longestMs: UIA_LONGEST_MS },
  { name: 'uia-opener: the number typed, the confirm button clicked with the mouse', module: 'uia-opener',
    succeeds: { value: undefined },
    scene: () => uiaScene({ typed: true }), call: () => uia.openPatient('x.concept', '12345'),
    longestMs: UIA_LONGEST_MS },
  { name: 'uia-opener: every control clicked with the mouse', module: 'uia-opener', succeeds: { value: undefined },
    scene: () => uiaMouseScene(), call: () => uia.openPatient('x.concept', '12345'), longestMs: UIA_LONGEST_MS },
  // The old number in the field is selected and typed over.
  { name: 'uia-opener: a number typed over an old one', module: 'uia-opener', succeeds: { value: undefined },
    scene: () => uiaScene({ typed: true, value: '99999' }), call: () => uia.openPatient('x.concept', '12345'),
    longestMs: UIA_LONGEST_MS },
];

// Entries of the log that are what the desktop saw happen, not calls.
const EVENTS = new Set(['input', 'activated', 'patientOpened']);

// Each call and use of a log, in order: [name, n, entry], n counting from 1 per name.
function uses(log) {
  const counts = new Map();
  return log.filter((e) => !EVENTS.has(e.call)).map((e) => {
    counts.set(e.call, (counts.get(e.call) ?? 0) + 1);
    return [e.call, counts.get(e.call), e];
  });
}

// The records of a SendInput entry of the log: the input entries of its thread after it.
function recordsOf(log, entry) {
  return log.slice(log.indexOf(entry) + 1).filter((e) => e.call === 'input' && e.thread === entry.thread)
    .slice(0, entry.count);
}

module.exports = { scenarios, medistar, uiaScene, MEDISTAR_TITLE, EVENTS, uses, recordsOf };
