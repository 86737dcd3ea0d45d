// Runs the GitHub action's step as a runner does, from its action.yml: its run line under bash in
// the workspace, with its environment made from the inputs (or their defaults), and the problem
// matcher that it registers applied to what it writes between registering and removing it:
//   node action_test.js ACTION_DIR WORKSPACE CASES_JSON
// Each case gives the inputs, the file (from the workspace) and line that the matcher must find
// first, or none, the step's status, and a line that it must write, if any, with nothing on
// standard error. Prints what is wrong and ends with status 1. Required as a module, it gives
// runStep to other tests of the action.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

// Runs the step of the action in actionDir with the inputs (an object; the others take their
// defaults) in workspace, and returns its status, its standard error, and the lines it wrote
// between registering its matcher and removing it, each with the matcher's match or null, or
// lines: null when it registered or removed none.
function runStep(actionDir, workspace, inputs, extraEnv = {}) {
  const yml = fs.readFileSync(path.join(actionDir, 'action.yml'), 'utf8');
  // The little of YAML that action.yml uses: the inputs and their defaults, the step's run line
  // and its environment.
  const defaults = {};
  for (const m of yml.matchAll(/^  ([\w-]+):\n(?:    .*\n|      .*\n)*?    default: (.*)$/gm))
    defaults[m[1]] = m[2] === "''" ? '' : m[2];
  const run = /^      run: (.*)$/m.exec(yml)[1];
  const env = {};
  for (const m of yml.matchAll(/^        (\w+): \$\{\{ inputs\.([\w-]+) \}\}$/gm)) env[m[1]] = m[2];
  const all = { ...defaults, ...inputs };
  const stepEnv = { ...process.env, GITHUB_WORKSPACE: workspace, GITHUB_ACTION_PATH: actionDir, ...extraEnv };
  for (const [name, input] of Object.entries(env)) stepEnv[name] = all[input] === undefined ? '' : all[input];
  const r = spawnSync('bash', ['-e', '-c', run], { cwd: workspace, env: stepEnv, encoding: 'latin1' });
  const out = r.stdout.split('\n');
  const add = out.findIndex((l) => l.startsWith('::add-matcher::'));
  const remove = out.indexOf('::remove-matcher owner=quarnel::');
  let lines = null;
  let matcher = null;
  if (add >= 0 && remove > add) {
    matcher = JSON.parse(fs.readFileSync(out[add].slice(15), 'utf8')).problemMatcher[0].pattern[0];
    const re = new RegExp(matcher.regexp);
    lines = out.slice(add + 1, remove).map((text) => ({ text, match: re.exec(text) }));
  }
  return { status: r.status, stdout: out, stderr: r.stderr, lines, matcher };
}

if (require.main === module) {
  const [actionDir, workspace, casesJson] = process.argv.slice(2);
  let wrong = 0;
  for (const c of JSON.parse(casesJson)) {
    const r = runStep(actionDir, workspace, c.inputs, c.env);
    let found = null;
    const first = r.lines === null ? undefined : r.lines.find((l) => l.match !== null);
    if (first) found = `${first.match[r.matcher.file]}:${first.match[r.matcher.line]}`;
    const said = c.says === undefined || (r.stdout.includes(c.says) && r.stderr === '');
    if (r.lines === null || found !== c.found || r.status !== c.status || !said) {
      console.log(`action with ${JSON.stringify(c.inputs)}: status ${r.status}, found ${found}; expected status ` +
        `${c.status}, found ${c.found}${c.says === undefined ? '' : `, saying ${c.says}`}\n` +
        `${r.stdout.join('\n')}${r.stderr}`);
      wrong += 1;
    }
  }
  process.exit(wrong === 0 ? 0 : 1);
}

module.exports = { runStep };
