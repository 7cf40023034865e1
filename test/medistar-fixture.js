'use strict';
// What keys-opener handed to Medistar on the simulated desktop.
const { calls } = require('./sim');

const KEYEVENTF_KEYUP = 0x2;
const KEYEVENTF_UNICODE = 0x4;
const VK_RETURN = 0x0d;

// The numbers typed, one per Enter, from the key-downs that were inserted.
function numbersTyped() {
  let current = '';
  const out = [];
  for (const r of calls('input')) {
    if (!r.inserted || r.dwFlags & KEYEVENTF_KEYUP) continue;
    if (r.dwFlags & KEYEVENTF_UNICODE) current += String.fromCharCode(r.wScan);
    else if (r.wVk === VK_RETURN) {
      out.push(current);
      current = '';
    }
  }
  return out;
}

module.exports = { numbersTyped };
