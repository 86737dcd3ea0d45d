// Checks the problem matchers of the VS Code task and of the GitHub Actions matcher file against
// a report: node matchers.js TASKS_JSON MATCHER_JSON REPORT FILE LINE. The first line must give
// FILE, LINE and the message; a context line may match only when it is itself in the typesetter's
// file:line form and names FILE and LINE too.
'use strict';
const fs = require('fs');
const [tasksPath, matcherPath, reportPath, file, line] = process.argv.slice(2);
const task = JSON.parse(fs.readFileSync(tasksPath, 'utf8')).tasks[0].problemMatcher;
const action = JSON.parse(fs.readFileSync(matcherPath, 'utf8')).problemMatcher[0].pattern[0];
const lines = fs.readFileSync(reportPath, 'latin1').split('\n');
let failed = false;
for (const [name, pattern] of [['vscode', task.pattern], ['github', action]]) {
  const re = new RegExp(pattern.regexp);
  const m = re.exec(lines[0]);
  const message = lines[0].slice(lines[0].indexOf(':', file.length) + 1).replace(/^\d+: ?/, '');
  if (!m || m[pattern.file] !== file || m[pattern.line] !== line || m[pattern.message] !== message) {
    console.log(`${name}: ${reportPath}: got ${m ? [m[pattern.file], m[pattern.line], m[pattern.message]] : 'no match'}`);
    failed = true;
  }
  lines.slice(1).forEach((l, i) => {
    const c = re.exec(l);
    if (c && (c[pattern.file] !== file || c[pattern.line] !== line)) {
      console.log(`${name}: ${reportPath}: context line ${i + 2} matches: ${l}`);
      failed = true;
    }
  });
}
process.exit(failed ? 1 : 0);
