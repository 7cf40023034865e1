'use strict';
// The npm packages that `npm run pack` writes to build/packages/, as Velmora's developers
// get them on a machine that is not Windows: what each tarball holds, and, installed with
// npm (forced, as a developer on a Mac installs them), what require() by package name
// gives there, and whether TypeScript finds the declarations by package name. That they
// load and work on Windows is shown under Wine (test/wine/).
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');

const ROOT = path.resolve(__dirname, '..', '..');
const PACKAGES_DIR = path.join(ROOT, 'build', 'packages');
const BUILD_DIR = process.env.VELMORA_WINDOWS_BUILD || path.join(ROOT, 'build', 'windows-x64');
const MODULES = ['uia-opener', 'keys-opener', 'title-probe'];
const { version } = JSON.parse(fs.readFileSync(path.join(ROOT, 'package.json'), 'utf8'));
const tarball = (name) => path.join(PACKAGES_DIR, `${name}-${version}.tgz`);
const binary = (name) => `prebuilds/win32-x64/${name}.napi.node`;

let app;

before(() => {
  app = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-packages-'));
  fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'velmora-app', version: '1.0.0', private: true }));
  execFileSync('npm', ['install', '--force', '--offline', '--no-audit', '--no-fund', ...MODULES.map(tarball)], {
    cwd: app, stdio: ['ignore', 'ignore', 'pipe'],
  });
});

after(() => {
  if (app) fs.rmSync(app, { recursive: true, force: true });
});

test('npm run pack wrote the three packages, with the repository version', () => {
  assert.deepEqual(fs.readdirSync(PACKAGES_DIR).sort(), MODULES.map((name) => `${name}-${version}.tgz`).sort());
});

for (const name of MODULES) {
  test(`${name}: the package holds its manifest, entry, declarations and Windows binary`, () => {
    const listed = execFileSync('tar', ['-tzf', tarball(name)], { encoding: 'utf8' }).trim().split('\n').sort();
    assert.deepEqual(listed, ['index.d.ts', 'index.js', 'package.json', binary(name)].map((file) => `package/${file}`).sort());

    const installed = path.join(app, 'node_modules', name);
    const manifest = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
    // Exactly these fields: no scripts (nothing runs or compiles at install), no
    // dependencies for Velmora's install to resolve.
    const { description, ...fields } = manifest;
    assert.equal(typeof description, 'string');
    assert.deepEqual(fields, {
      name,
      version,
      license: 'UNLICENSED',
      main: 'index.js',
      types: 'index.d.ts',
      os: ['win32'],
      cpu: ['x64'],
      files: ['index.js', 'index.d.ts', binary(name)],
    });
    assert.ok(fs.readFileSync(path.join(installed, binary(name))).equals(fs.readFileSync(path.join(BUILD_DIR, `${name}.node`))),
      `${binary(name)} is not ${name}.node of the Windows build`);
    assert.equal(fs.readFileSync(path.join(installed, 'index.d.ts'), 'utf8'),
      fs.readFileSync(path.join(ROOT, 'electron', 'addon', name, 'index.d.ts'), 'utf8'));
  });
}

// Requires each module by package name from the application folder, in a Linux node that
// reports the given platform and architecture, and tells what came of it and which
// binaries process.dlopen was asked to load.
function requireAs(platform, arch) {
  const script = `
    const path = require('path');
    const opened = [];
    const dlopen = process.dlopen;
    process.dlopen = (module, file, ...rest) => {
      opened.push(path.relative(process.cwd(), file));
      return dlopen.call(process, module, file, ...rest);
    };
    Object.defineProperty(process, 'platform', { value: ${JSON.stringify(platform)} });
    Object.defineProperty(process, 'arch', { value: ${JSON.stringify(arch)} });
    const outcomes = {};
    for (const name of ${JSON.stringify(MODULES)}) {
      try {
        require(name);
        outcomes[name] = 'loaded';
      } catch (error) {
        outcomes[name] = { name: error.constructor.name, message: error.message };
      }
    }
    process.stdout.write(JSON.stringify({ outcomes, opened }));
  `;
  return JSON.parse(execFileSync(process.execPath, ['-e', script], { cwd: app, encoding: 'utf8' }));
}

const platformCases = [
  { platform: process.platform, arch: process.arch, why: 'this machine' },
  { platform: 'darwin', arch: 'arm64', why: "a developer's Mac" },
  { platform: 'linux', arch: 'arm64', why: 'another architecture' },
  { platform: 'win32', arch: 'arm64', why: 'Windows on another architecture' },
  { platform: 'win32', arch: 'ia32', why: '32-bit Windows' },
];

for (const { platform, arch, why } of platformCases) {
  test(`require by package name on ${platform} ${arch} (${why}): a clear Error, no binary loaded`, () => {
    const expected = Object.fromEntries(MODULES.map((name) => [name, {
      name: 'Error',
      message: `${name} runs on Windows x64 only (found platform ${platform}, architecture ${arch})`,
    }]));
    assert.deepEqual(requireAs(platform, arch), { outcomes: expected, opened: [] });
  });
}

test('on what reports itself as win32 x64, require loads the binary of the package', () => {
  const { outcomes, opened } = requireAs('win32', 'x64');
  // A Windows binary cannot load into Linux; that it was asked for is what counts here.
  assert.deepEqual(opened, MODULES.map((name) => path.join('node_modules', name, binary(name))));
  for (const name of MODULES) assert.doesNotMatch(outcomes[name].message, /Windows x64 only/);
});

test("TypeScript finds each package's declarations by package name", () => {
  const usage = fs.readFileSync(path.join(ROOT, 'test', 'types', 'usage.ts'), 'utf8');
  let byName = usage;
  for (const name of MODULES) byName = byName.replace(`'../../electron/addon/${name}/index'`, `'${name}'`);
  assert.equal((byName.match(/from '(uia-opener|keys-opener|title-probe)'/g) || []).length, MODULES.length);
  fs.writeFileSync(path.join(app, 'usage.ts'), byName);
  const { compilerOptions } = JSON.parse(fs.readFileSync(path.join(ROOT, 'test', 'types', 'tsconfig.json'), 'utf8'));
  fs.writeFileSync(path.join(app, 'tsconfig.json'), JSON.stringify({ compilerOptions, files: ['usage.ts'] }));
  execFileSync(process.execPath, [path.join(ROOT, 'node_modules', 'typescript', 'bin', 'tsc'), '-p', app], {
    cwd: app, encoding: 'utf8',
  });
});
