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

module.exports = { PATIENT_TITLE, medistar, numbersTyped };
