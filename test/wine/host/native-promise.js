'use strict';
// Inside Velmora.exe: title-probe's first call made while global.Promise holds a subclass,
// as a Promise library would put there; whether the call returned the host's own Promise,
// and what await of it gives.
const { types } = require('node:util');
const titleProbe = require('title-probe');

const NativePromise = Promise;
global.Promise = class LibraryPromise extends NativePromise {};
const promise = titleProbe.getOpenedWindowTitle();
global.Promise = NativePromise;

(async () => {
  const native = types.isPromise(promise) && Object.getPrototypeOf(promise) === NativePromise.prototype;
  process.stdout.write(JSON.stringify({ native, title: await promise }));
})();
