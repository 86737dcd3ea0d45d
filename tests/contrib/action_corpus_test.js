// Runs the GitHub action on the logs of every case of the corpus, each case copied two folders
// below the workspace and named as the action's working-directory, with quarnel ($QUARNEL), and
// checks every line it writes against the program's own output in the case's folder: each line
// that the action's matcher takes, the report's and the context's alike, names the same file from
// the workspace and says the same after it; every other line, such as the warning of a stray ")",
// passes as it is; and each report whose place the case planted is annotated at that file, which
// is there from the workspace, and line.
//   QUARNEL=build/quarnel node action_corpus_test.js
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { runStep } = require('./action_test');

const top = path.resolve(__dirname, '..', '..');
const corpus = path.join(top, 'tests', 'corpus');
const quarnel = path.resolve(process.env.QUARNEL || '');
const workspace = fs.mkdtempSync(path.join(os.tmpdir(), 'quarnel-workspace-'));
const below = path.join('build', 'tex');
let wrong = 0;
let annotations = 0;
let planted = 0;
const fail = (what) => {
  console.log(what);
  wrong += 1;
};

try {
  for (const name of fs.readdirSync(corpus).sort()) {
    const source = path.join(corpus, name);
    if (!fs.statSync(source).isDirectory()) continue;
    const dir = path.join(workspace, below, name);
    fs.cpSync(source, dir, { recursive: true });
    const logs = fs.readdirSync(dir).filter((f) => f.endsWith('.log')).sort();
    const place = fs.readFileSync(path.join(dir, 'planted'), 'utf8').split('\n')[0];
    const limits = fs.existsSync(path.join(dir, 'limit'))
      ? fs.readFileSync(path.join(dir, 'limit'), 'utf8').split('\n').map((l) => l.split(': ')[0]) : [];
    // What the program writes for each log in the case's folder, as the action reads it.
    const native = logs.map((log) => spawnSync(quarnel, [log], { cwd: dir, encoding: 'latin1' }));
    const want = native.map((r) => r.stdout).join('').split('\n');
    want.pop();
    const r = runStep(path.join(top, 'contrib', 'github'), workspace,
      { logs: logs.join('\n'), 'working-directory': path.join(below, name), quarnel });
    const status = native.some((n) => n.status !== 0) ? 1 : 0;
    if (r.lines === null || r.status !== status || r.stderr !== '') {
      fail(`${name}: status ${r.status} (want ${status}), standard error ${JSON.stringify(r.stderr)}\n${r.stdout.join('\n')}`);
      continue;
    }
    if (r.lines.length !== want.length) {
      fail(`${name}: ${r.lines.length} lines, not the program's ${want.length}`);
      continue;
    }
    const re = new RegExp(r.matcher.regexp);
    let at = 0;
    native.forEach((n, i) => {
      const count = n.stdout.split('\n').length - 1;
      let first = null;
      for (let k = at; k < at + count; ++k) {
        const got = r.lines[k];
        const w = re.exec(want[k]);
        const file = w === null ? null : w[r.matcher.file];
        if (w === null || file === '<NO FILENAME>' || path.isAbsolute(file)) {
          if (got.text !== want[k]) fail(`${name}/${logs[i]}: ${JSON.stringify(got.text)}, not ${JSON.stringify(want[k])}`);
          if (w !== null && first === null) first = w;
        } else if (got.match === null || path.resolve(workspace, got.match[r.matcher.file]) !== path.resolve(dir, file) ||
                   got.text.slice(got.match[r.matcher.file].length) !== want[k].slice(file.length)) {
          fail(`${name}/${logs[i]}: ${JSON.stringify(got.text)} does not name ${file} of ${JSON.stringify(want[k])} from the workspace`);
        } else if (first === null) {
          first = got.match;
        }
        if (got.match !== null) annotations += 1;
      }
      at += count;
      if (place === '' || limits.includes(logs[i].replace(/\.log$/, ''))) return;
      const file = path.join(below, name, place.slice(0, place.lastIndexOf(':')));
      const line = place.slice(place.lastIndexOf(':') + 1);
      // The lines are read as bytes, and the names in them are UTF-8.
      const annotated = first === null ? null : Buffer.from(first[r.matcher.file], 'latin1').toString();
      if (first === null || path.normalize(annotated) !== file || first[r.matcher.line] !== line ||
          !fs.existsSync(path.join(workspace, annotated))) {
        fail(`${name}/${logs[i]}: annotated at ${first === null ? 'nothing' : `${first[r.matcher.file]}:${first[r.matcher.line]}`}, not ${file}:${line}`);
      }
      planted += 1;
    });
  }
} finally {
  fs.rmSync(workspace, { recursive: true, force: true });
}
if (planted === 0) fail('no planted place was checked');
if (wrong > 0) process.exit(1);
console.log(`action: ${annotations} annotations of the corpus logs name their files from the workspace, ${planted} at the planted place`);
