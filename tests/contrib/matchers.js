// Checks the problem matchers of the VS Code tasks and of the GitHub Actions matcher file against
// the reports of a manifest: node matchers.js TASKS_JSON MATCHER_JSON MANIFEST, where each line of
// MANIFEST holds a report's folder, its file, and the FILE and LINE it must name, separated by tabs
// (and more fields, which are left alone). The first line of a report after its warnings (the
// program's own "Warning: ..." lines, which no matcher may match) must give FILE, LINE and the
// message; a context line may match only when it is itself in the typesetter's file:line form and
// names FILE and LINE too. A report that names <NO FILENAME> (FILE) names no place, and no line of it
// may match. What is wrong with REPORT is written to REPORT.out, which is left empty when nothing is.
'use strict';
const fs = require('fs');
const [tasksPath, matcherPath, manifestPath] = process.argv.slice(2);
const tasks = JSON.parse(fs.readFileSync(tasksPath, 'utf8')).tasks;
const task = tasks[0].problemMatcher;
// Every task reads the report with the same matcher.
for (const t of tasks) {
  if (JSON.stringify(t.problemMatcher) !== JSON.stringify(task)) {
    console.log(`the task "${t.label}" has another problem matcher than "${tasks[0].label}"`);
    process.exit(1);
  }
}
const action = JSON.parse(fs.readFileSync(matcherPath, 'utf8')).problemMatcher[0].pattern[0];

function problems(reportPath, file, line) {
  const all = fs.readFileSync(reportPath, 'latin1').split('\n');
  let first = 0;
  while (first + 1 < all.length && all[first].startsWith('Warning: ')) first++;
  const warnings = all.slice(0, first);
  const lines = all.slice(first);
  const found = [];
  for (const [name, pattern] of [['vscode', task.pattern], ['github', action]]) {
    const re = new RegExp(pattern.regexp);
    for (const w of warnings) {
      if (re.test(w)) found.push(`${name}: ${reportPath}: the warning matches: ${w}`);
    }
    if (file === '<NO FILENAME>') {
      lines.forEach((l, i) => {
        if (re.test(l)) found.push(`${name}: ${reportPath}: line ${first + i + 1} of a report without a file matches: ${l}`);
      });
      continue;
    }
    const m = re.exec(lines[0]);
    const message = lines[0].slice(lines[0].indexOf(':', file.length) + 1).replace(/^\d+: ?/, '');
    if (!m || m[pattern.file] !== file || m[pattern.line] !== line || m[pattern.message] !== message) {
      found.push(`${name}: ${reportPath}: got ${m ? [m[pattern.file], m[pattern.line], m[pattern.message]] : 'no match'}`);
    }
    lines.slice(1).forEach((l, i) => {
      const c = re.exec(l);
      if (c && (c[pattern.file] !== file || c[pattern.line] !== line)) {
        found.push(`${name}: ${reportPath}: context line ${first + i + 2} matches: ${l}`);
      }
    });
  }
  return found;
}

// The reports and the manifest are read as bytes alike: a log may hold names in any encoding.
for (const entry of fs.readFileSync(manifestPath, 'latin1').split('\n').filter((l) => l !== '')) {
  const [, reportPath, file, line] = entry.split('\t');
  const found = problems(reportPath, file, line);
  fs.writeFileSync(`${reportPath}.out`, found.map((f) => `${f}\n`).join(''), 'latin1');
}
