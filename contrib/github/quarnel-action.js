'use strict';
// The step of the quarnel action: registers the problem matcher, runs quarnel on each log from the
// folder where TeX ran, and ends with status 1 when a log holds an error or is missing. The
// matcher takes file names from the workspace, so where the logs were made in another folder,
// every line that the matcher takes (the report's, and those of its context in TeX's own
// file:line form) is written with its file's name from the workspace; the other lines, such as the
// warning of a stray ")", pass as they are.

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const here = __dirname;
const workspace = process.env.GITHUB_WORKSPACE || process.cwd();
const dir = path.resolve(workspace, process.env.QUARNEL_DIRECTORY || '.');
const logs = (process.env.QUARNEL_LOGS || '').split('\n').map((l) => l.trim()).filter((l) => l !== '');

// The program: the one given, else that of the archive (share/quarnel/github is this folder) or
// of the npm package this action came in, else quarnel on PATH.
function program() {
  if (process.env.QUARNEL_PROGRAM) return [process.env.QUARNEL_PROGRAM];
  const prefix = path.resolve(here, '..', '..', '..');
  for (const name of ['quarnel', 'quarnel.exe']) {
    const beside = path.join(prefix, 'bin', name);
    if (fs.existsSync(beside)) return [beside];
  }
  const npmBin = path.join(prefix, 'bin', 'quarnel.js');
  if (fs.existsSync(npmBin)) return [process.execPath, npmBin];
  return ['quarnel'];
}

// The matcher, whose own pattern says which lines it takes and where their file's name is.
const matcher = JSON.parse(fs.readFileSync(path.join(here, 'quarnel-matcher.json'), 'utf8')).problemMatcher[0].pattern[0];
const takes = new RegExp(matcher.regexp);

// A line of output, with the name of its file from the workspace where the matcher takes it. The
// CR of a Windows program's line end is no part of what the matcher reads.
function fromWorkspace(line) {
  const cr = line.endsWith('\r') ? '\r' : '';
  const text = line.slice(0, line.length - cr.length);
  const m = takes.exec(text);
  if (m === null) return line;
  const file = m[matcher.file];
  if (file === '<NO FILENAME>' || path.isAbsolute(file) || !text.startsWith(file)) return line;
  const name = path.relative(workspace, path.resolve(dir, file)).split(path.sep).join('/');
  return name + text.slice(file.length) + cr;
}

// The step's status: 1 when a log holds an error, is missing or cannot be read. It is left for node
// to end with, after the output has gone out, which an exit at once could cut off on a pipe.
function main() {
  if (logs.length === 0) {
    console.log('::error::quarnel: no log was given');
    return 1;
  }
  const [command, ...words] = program();
  console.log(`::add-matcher::${path.join(here, 'quarnel-matcher.json')}`);
  let failed = false;
  for (const log of logs) {
    if (!fs.existsSync(path.resolve(dir, log))) {
      console.log(`::error::quarnel: no log ${log} in ${dir}`);
      failed = true;
      continue;
    }
    const run = spawnSync(command, [...words, log], { cwd: dir, encoding: 'latin1' });
    if (run.error) {
      console.log(`::error::quarnel: cannot run ${command}: ${run.error.message}`);
      failed = true;
      break;
    }
    process.stderr.write(Buffer.from(run.stderr, 'latin1'));
    const lines = run.stdout.split('\n');
    process.stdout.write(Buffer.from((dir === workspace ? lines : lines.map(fromWorkspace)).join('\n'), 'latin1'));
    if (run.status !== 0) failed = true;
  }
  console.log('::remove-matcher owner=quarnel::');
  return failed ? 1 : 0;
}

process.exitCode = main();
