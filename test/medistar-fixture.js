'use strict';
// Medistar on the simulated desktop, and what keys-opener handed to it.
const { calls } = require('./sim');

const PATIENT_TITLE = 'T1 Müller, Anna - MEDISTAR';

// Medistar in front, showing a patient.
function medistar() {
  return {
    processes: [{ id: 100, image: 'C:\\Medistar\\prg\\m42t.exe' }],
    windows: [{ id: 1, title: PATIENT_TITLE, processId: 100, threadId: 500, style: 0x00040000 }],
    foreground: 1,
  };
}

const KEYEVENTF_KEYUP = 0x2;
const KEYEVENTF_UNICODE = 0x4;
const VK_RETURN = 0x0d;
const VK_ESCAPE = 0x1b;

// Medistar's main window, whose title has the marker 'Praxis', in front from tick 0, and
// another program behind it; the rest of the scene from the caller.
const MAIN_WINDOW = 1;  // process 100, thread 500
const MAIL_WINDOW = 3;  // process 200, thread 600
function medistarInFront(rest = {}) {
  return {
    startTick: 0,
    processes: [
      { id: 100, image: 'C:\\Medistar\\prg\\m42t.exe' },
      { id: 200, image: 'C:\\Program Files\\Mail\\mail.exe' },
    ],
    windows: [
      { id: MAIN_WINDOW, title: 'MEDISTAR - Praxis Dr. Sommer', processId: 100, threadId: 500, style: 0x00040000 },
      { id: MAIL_WINDOW, title: 'Posteingang', processId: 200, threadId: 600, style: 0x00040000 },
    ],
    foreground: MAIN_WINDOW,
    ...rest,
  };
}

// The keys that went in, one letter per key-down: E Escape, R Enter, the characters
// themselves (the key-ups of held modifiers are not key-downs).
function keyDowns() {
  return calls('input').filter((r) => r.inserted && !(r.dwFlags & KEYEVENTF_KEYUP))
    .map((r) => (r.dwFlags & KEYEVENTF_UNICODE ? String.fromCharCode(r.wScan)
      : r.wVk === VK_ESCAPE ? 'E' : r.wVk === VK_RETURN ? 'R' : `<vk ${r.wVk}>`))
    .join('');
}

// The numbers typed, one per Enter, from the key-downs that were inserted and not dropped
// on their way to a program of higher rights.
function numbersTyped() {
  let current = '';
  const out = [];
  for (const r of calls('input')) {
    if (!r.inserted || r.dropped || r.dwFlags & KEYEVENTF_KEYUP) continue;
    if (r.dwFlags & KEYEVENTF_UNICODE) current += String.fromCharCode(r.wScan);
    else if (r.wVk === VK_RETURN) {
      out.push(current);
      current = '';
    }
  }
  return out;
}

module.exports = { PATIENT_TITLE, medistar, numbersTyped, MAIN_WINDOW, MAIL_WINDOW, medistarInFront, keyDowns };
