// Runs the GitHub action's step as a runner does, from its action.yml: its run line under bash in
// the workspace, with its environment made from the inputs (or their defaults), and the problem
// matcher that it registers applied to what it writes between registering and removing it:
//   node action_test.js ACTION_DIR WORKSPACE CASES_JSON
// Each case gives the inputs, the file (from the workspace) and line that the matcher must find
// first, or none, the step's status, and a line that it must write, if any, with nothing on
// standard error. Prints what is wrong and ends with status 1.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const [actionDir, workspace, casesJson] = process.argv.slice(2);
const yml = fs.readFileSync(path.join(actionDir, 'action.yml'), 'utf8');

// The little of YAML that action.yml uses: the inputs and their defaults, the step's run line and
// its environment.
const defaults = {};
for (const m of yml.matchAll(/^  ([\w-]+):\n(?:    .*\n|      .*\n)*?    default: (.*)$/gm))
  defaults[m[1]] = m[2] === "''" ? '' : m[2];
const run = /^      run: (.*)$/m.exec(yml)[1];
const env = {};
for (const m of yml.matchAll(/^        (\w+): \$\{\{ inputs\.([\w-]+) \}\}$/gm)) env[m[1]] = m[2];

let wrong = 0;
for (const c of JSON.parse(casesJson)) {
  const inputs = { ...defaults, ...c.inputs };
  const stepEnv = { ...process.env, GITHUB_WORKSPACE: workspace, GITHUB_ACTION_PATH: actionDir, ...c.env };
  for (const [name, input] of Object.entries(env)) stepEnv[name] = inputs[input] === undefined ? '' : inputs[input];
  const r = spawnSync('bash', ['-e', '-c', run], { cwd: workspace, env: stepEnv, encoding: 'latin1' });
  const lines = r.stdout.split('\n');
  const add = lines.findIndex((l) => l.startsWith('::add-matcher::'));
  const remove = lines.indexOf('::remove-matcher owner=quarnel::');
  let found = null;
  if (add >= 0 && remove > add) {
    const matcher = JSON.parse(fs.readFileSync(lines[add].slice(15), 'utf8')).problemMatcher[0].pattern[0];
    const re = new RegExp(matcher.regexp);
    const m = lines.slice(add + 1, remove).map((l) => re.exec(l)).find((x) => x !== null);
    if (m) found = `${m[matcher.file]}:${m[matcher.line]}`;
  }
  const said = c.says === undefined || (lines.includes(c.says) && r.stderr === '');
  if (add < 0 || remove < add || found !== c.found || r.status !== c.status || !said) {
    console.log(`action with ${JSON.stringify(c.inputs)}: status ${r.status}, found ${found}; expected status ` +
      `${c.status}, found ${c.found}${c.says === undefined ? '' : `, saying ${c.says}`}\n${r.stdout}${r.stderr}`);
    wrong += 1;
  }
}
process.exit(wrong === 0 ? 0 : 1);
