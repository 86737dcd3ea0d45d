// Runs each task of the VS Code tasks.json as VS Code runs it: its variables resolved (a setting
// that is not set as ""), the platform's part of it taken, its command started with its words, its
// environment and in its folder, and its problem matcher applied to the output, which must find the
// file and line given:
//   node vscode_task.js TASKS_JSON WORKSPACE LABEL SETTINGS_JSON INPUT FILE LINE
// SETTINGS_JSON holds the workspace's settings; INPUT is the answer to the task's input, or "" to
// take its default; FILE is relative to WORKSPACE. With FILE and LINE "", the task must find
// nothing, fail and say on standard error which setting to set, rather than run quarnel on an empty
// name. Prints what is wrong and ends with status 1.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const [tasksPath, workspace, label, settingsJson, answer, file, line] = process.argv.slice(2);
const config = JSON.parse(fs.readFileSync(tasksPath, 'utf8'));
const settings = JSON.parse(settingsJson);
const task = config.tasks.find((t) => t.label === label);
if (!task) throw new Error(`no task ${label}`);

// The variables that the tasks use; any other is a fault of the task.
function resolve(text) {
  return text.replace(/\$\{([^}]*)\}/g, (all, name) => {
    if (name === 'workspaceFolder') return workspace;
    if (name.startsWith('config:')) {
      const value = settings[name.slice(7)];
      return value === undefined ? '' : value;
    }
    if (name.startsWith('input:')) {
      const input = config.inputs.find((i) => i.id === name.slice(6));
      if (!input) throw new Error(`no input ${name.slice(6)}`);
      return answer !== '' ? answer : resolve(input.default);
    }
    throw new Error(`${label}: a variable this test does not know: ${all}`);
  });
}

if (task.type !== 'process') throw new Error(`${label}: a ${task.type} task; its words would go through a shell`);
const platform = { win32: 'windows', darwin: 'osx' }[process.platform] || 'linux';
const command = { ...task, ...task[platform] };
const env = { ...process.env };
for (const [key, value] of Object.entries(task.options.env || {})) env[key] = resolve(value);
const run = spawnSync(resolve(command.command), command.args.map(resolve),
  { cwd: resolve(task.options.cwd), env, encoding: 'latin1' });
const matcher = task.problemMatcher;
const [how, base] = matcher.fileLocation;
if (how !== 'relative') throw new Error(`${label}: file locations ${how}`);
const re = new RegExp(matcher.pattern.regexp);
const found = run.stdout.split('\n').map((l) => re.exec(l)).filter((m) => m !== null)
  .map((m) => [path.resolve(resolve(base), m[matcher.pattern.file]), m[matcher.pattern.line]]);
if (file === '') {
  if (found.length > 0 || run.status === 0 || run.stdout !== '' || !/quarnel\.log/.test(run.stderr) ||
      /cannot open/.test(run.stderr)) {
    console.log(`${label} with ${settingsJson}: status ${run.status}, found ${JSON.stringify(found)}; it should say ` +
      `which setting to set\n${run.stdout}${run.stderr}`);
    process.exit(1);
  }
  process.exit(0);
}
const want = [path.resolve(workspace, file), line];
if (found.length === 0 || found[0][0] !== want[0] || found[0][1] !== want[1]) {
  console.log(`${label} with ${settingsJson} and input "${answer}": found ${JSON.stringify(found)}, not ${want}`);
  console.log(run.stdout + run.stderr);
  process.exit(1);
}
