'use strict';
// An outside program that stops answering holds the running job of its module in a
// system call. Once that job has been at work a minute longer than its own longest
// regular time, a new call is turned away at once instead of waiting behind it; calls
// already waiting keep their place and run in order when the held job ends.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load, winsim, leftBehind, untilHeld } = require('./sim');
const { xconcept, opened } = require('./uia-fixture');
const { numbersTyped: typed } = require('./medistar-fixture');

// The outcome of a Promise as far as it is known now, after the microtasks that are due.
function outcomeNow(promise) {
  return Promise.race([
    promise.then((value) => ({ value }), (error) => ({ error: error.message })),
    new Promise((resolve) => setImmediate(() => resolve('pending'))),
  ]);
}

const cases = [
  {
    module: 'keys-opener',
    // A minimised Medistar whose restore never returns, as a Medistar that stopped
    // answering can hold ShowWindow.
    scene: () => ({
      processes: [{ id: 100, image: 'C:\\Medistar\\prg\\m42t.exe' }],
      windows: [{ id: 1, title: 'MEDISTAR - Praxis', processId: 100, threadId: 500, style: 0x00040000, minimized: true }],
      foreground: 1,
      hangs: [{ call: 'ShowWindow', nth: 1 }],
    }),
    // The held call's own options decide, not those of the later calls (whose longest
    // time is 6575 ms).
    first: (m) => m.openPatient('Praxis', '111', { escapeDelayMs: 60000, escapeCount: 3 }),
    call: (m, number) => m.openPatient('Praxis', number),
    // Restore 300, activation 5000, two Escape pauses of 60000, 600 after the last,
    // 25 after each of three digits, 200 before Enter.
    longestMs: 300 + 5000 + 2 * 60000 + 600 + 3 * 25 + 200,
    message: 'Medistar has not finished an earlier request; it may not be responding',
    done: typed,
    end: () => winsim.release(),
  },
  {
    module: 'uia-opener',
    // x.concept holds the foreground request for a while, then answers.
    scene: () => ({ ...xconcept(), hangs: [{ call: 'SetForegroundWindow', nth: 1, ms: 74600 + 60000 + 500 }] }),
    first: (m) => m.openPatient('x.concept', '111'),
    call: (m, number) => m.openPatient('x.concept', number),
    // The waits of the longest path, 65700, the waits of the four clicked controls to be
    // enabled, and the pauses after the restore and three clicks.
    longestMs: 65700 + 4 * 2000 + 300 + 3 * 200,
    message: 'x.concept has not finished an earlier request; it may not be responding',
    done: opened,
    end: () => winsim.advance(499),
  },
];

test('a call while the running job hangs: joins the line up to a minute past the job\'s longest time, is turned away after', async (t) => {
  for (const c of cases) {
    await t.test(c.module, async (st) => {
      // A case that fails must not leave a thread held for the next one.
      st.after(() => winsim.release());
      const m = load(c.module);
      winsim.reset({ startTick: 1000000, ...c.scene() });
      const first = c.first(m);
      await untilHeld(1);
      const waiting = c.call(m, '222');
      winsim.advance(c.longestMs + 60000);
      const atTheEdge = c.call(m, '333');
      winsim.advance(1);
      const turnedAway = c.call(m, '444');
      assert.deepEqual(await outcomeNow(turnedAway), { error: c.message });
      for (const p of [first, waiting, atTheEdge]) assert.equal(await outcomeNow(p), 'pending');
      assert.equal(winsim.held(), 1);

      c.end();
      assert.deepEqual(await Promise.all([first, waiting, atTheEdge]), [undefined, undefined, undefined]);
      assert.deepEqual(c.done(), ['111', '222', '333']);
      assert.deepEqual(await c.call(m, '555'), undefined, 'with the held job gone, calls join again');
      assert.deepEqual(c.done(), ['111', '222', '333', '555']);
      assert.deepEqual(leftBehind(), {});
    });
  }
});
