'use strict';
// The package installed as its README says, from its tarball ($QUARNEL_TARBALL) with npm i -g into
// a prefix of its own: the quarnel command on PATH, and its man page, which quarnel --help points
// to, found by man from that PATH.
//   QUARNEL_TARBALL=build-dist/quarnel-VERSION.tgz node --test npm/test/

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const tarball = process.env.QUARNEL_TARBALL ? path.resolve(process.env.QUARNEL_TARBALL) : null;
const hasMan = spawnSync('man', ['-w', 'man'], { encoding: 'utf8' }).status === 0;
const skip = tarball === null ? 'QUARNEL_TARBALL names no tarball' : !hasMan ? 'no man here' : false;

test('npm i -g of the tarball puts the command on PATH and the man page where man finds it', { skip }, () => {
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-prefix-'));
  try {
    const install = spawnSync('npm', ['install', '-g', '--offline', '--no-audit', '--no-fund', '--prefix', prefix, tarball],
      { encoding: 'utf8' });
    assert.strictEqual(install.status, 0, install.stderr);
    const env = { ...process.env, PATH: `${path.join(prefix, 'bin')}${path.delimiter}${process.env.PATH}` };
    delete env.MANPATH;
    const version = spawnSync('quarnel', ['--version'], { env, encoding: 'utf8' });
    assert.strictEqual(version.stdout.split('\n')[0], `quarnel ${require(path.join(__dirname, '..', 'package.json')).version}`);
    assert.match(spawnSync('quarnel', ['--help'], { env, encoding: 'utf8' }).stdout, /^The manual: man quarnel$/m);
    const page = spawnSync('man', ['-w', 'quarnel'], { env, encoding: 'utf8' });
    assert.strictEqual(page.status, 0, `man -w quarnel: ${page.stderr}`);
    assert.strictEqual(fs.realpathSync(page.stdout.trim()),
      fs.realpathSync(path.join(prefix, 'lib', 'node_modules', 'quarnel', 'man', 'quarnel.1')));
    const shown = spawnSync('man', ['quarnel'], { env: { ...env, MANPAGER: 'cat', MANWIDTH: '80' }, encoding: 'utf8' });
    assert.match(shown.stdout, /^NAME\n\s+quarnel /m);
  } finally {
    fs.rmSync(prefix, { recursive: true, force: true });
  }
});
