'use strict';
// The package against the native program built from the same tree ($QUARNEL): its calls and its
// quarnel command give the native output, error output and status, byte for byte, on every log of
// the end-to-end and corpus tests in every mode, with both WebAssembly builds, and on the command
// lines that show the rest of its behaviour. The package is the folder $QUARNEL_PACKAGE, or this
// one's parent once its WebAssembly modules are built into it.
//   QUARNEL=build/quarnel QUARNEL_PACKAGE=build-dist/stage/npm node --test npm/test/

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');

const native = path.resolve(process.env.QUARNEL || '');
const packageDir = path.resolve(process.env.QUARNEL_PACKAGE || path.join(__dirname, '..'));
const quarnel = require(packageDir);
const bin = path.join(packageDir, 'bin', 'quarnel.js');
const tests = path.join(__dirname, '..', '..', 'tests');

// The folders of logs, each with its logs' names.
const folders = [path.join(tests, 'e2e')]
  .concat(fs.readdirSync(path.join(tests, 'corpus')).map((d) => path.join(tests, 'corpus', d)))
  .map((dir) => ({ dir, logs: fs.existsSync(dir) && fs.statSync(dir).isDirectory()
    ? fs.readdirSync(dir).filter((f) => f.endsWith('.log')).sort() : [] }))
  .filter((f) => f.logs.length > 0);
const modes = [[], ['-c'], ['-!']];

// A run's outcome as one comparable record.
const outcome = (r) => ({ status: r.status, stdout: Buffer.from(r.stdout), stderr: Buffer.from(r.stderr) });

function nativeRun(words, { cwd, input } = {}) {
  return outcome(spawnSync(native, words, { cwd, input: input || '' }));
}
function commandRun(words, { cwd, input } = {}) {
  return outcome(spawnSync(process.execPath, [bin, ...words], { cwd, input: input || '' }));
}
// Standard error merged into standard output, in the order of their writes.
function merged(program, words, cwd) {
  const r = spawnSync('sh', ['-c', '"$@" 2>&1', 'sh', ...program, ...words], { cwd, input: '' });
  return outcome(r);
}

test('the native program is there', () => {
  assert.ok(fs.existsSync(native), `QUARNEL names no program: ${native}`);
});

test('the calls give the native output of every log in every mode, with both builds', () => {
  let runs = 0;
  for (const { dir, logs } of folders) {
    for (const log of logs) {
      const bytes = fs.readFileSync(path.join(dir, log));
      for (const words of modes) {
        const want = nativeRun(words, { input: bytes });
        for (const kernel of ['simd', 'scalar']) {
          const got = outcome(quarnel.run(words, bytes, { kernel }));
          assert.deepStrictEqual(got, want, `${kernel}: quarnel ${words.join(' ')} <${path.join(dir, log)}`);
          runs += 1;
        }
        const text = want.stdout.toString('utf8');
        if (words[0] === '-c') assert.strictEqual(quarnel.condense(bytes), text, `condense ${log} of ${dir}`);
        if (words[0] === '-!') assert.strictEqual(quarnel.unwrap(bytes), text, `unwrap ${log} of ${dir}`);
        if (words.length === 0) assert.strictEqual(quarnel.report(bytes).output, text, `report ${log} of ${dir}`);
      }
    }
  }
  assert.ok(runs > 1000, `only ${runs} runs`);
});

// The logs whose report names the file and line where the error was planted, less those that a
// "limit" line says the rules place elsewhere.
function plantedCases() {
  const cases = [];
  for (const { dir, logs } of folders) {
    const plantedFile = path.join(dir, 'planted');
    if (!fs.existsSync(plantedFile)) continue;
    const planted = fs.readFileSync(plantedFile, 'utf8').split('\n')[0];
    if (planted === '') continue;
    const limitFile = path.join(dir, 'limit');
    const limited = fs.existsSync(limitFile)
      ? fs.readFileSync(limitFile, 'utf8').split('\n').map((l) => l.split(/\s/)[0]) : [];
    for (const log of logs) {
      if (limited.includes(`${log.replace(/\.log$/, '')}:`)) continue;
      const at = planted.lastIndexOf(':');
      cases.push({ dir, log, file: planted.slice(0, at), line: Number(planted.slice(at + 1)) });
    }
  }
  return cases;
}

test('report names the planted file and line, and splits the report as the program writes it', () => {
  const cases = plantedCases();
  assert.ok(cases.length > 50, `only ${cases.length} cases`);
  for (const c of cases) {
    const r = quarnel.report(fs.readFileSync(path.join(c.dir, c.log)));
    const where = `${c.log} of ${c.dir}`;
    assert.strictEqual(r.status, 1, where);
    assert.strictEqual(r.file, c.file, where);
    assert.strictEqual(r.line, c.line, where);
    const lines = r.output.split('\n').slice(r.warnings.length);
    assert.strictEqual(lines[0], `${r.file}:${r.line}: ${r.message}`, where);
    assert.deepStrictEqual(Buffer.from(r.fileBytes), Buffer.from(r.file), where);
    assert.deepStrictEqual(r.context, lines.slice(1, lines[lines.length - 1] === '' ? -1 : undefined), where);
  }
});

test('report gives the fields as the program found them, and the warnings apart', () => {
  const overflow = `(./main.tex\n! Emergency stop.\n${'[9] page output line\n'.repeat(100000)}`;
  const warning = 'Warning: unbalanced ) found';
  const rows = [
    // A stray ")" before the error closes the main file's group, a second one finds none.
    { log: '(./main.tex\nOptions: a) first b) second\n! Undefined control sequence.\nl.5 \\foo\n',
      want: { status: 1, file: null, line: 5, message: 'Undefined control sequence.', warnings: [warning],
        context: ['l.5 \\foo', ''] } },
    { log: 'a) b)\n(./ch.tex\n! E\nl.2 x\n', want: { file: './ch.tex', line: 2, warnings: [warning, warning] } },
    // After the error, ")" is text.
    { log: '(./a.tex\n! E\nl.3 a) b)\n)\n', want: { file: './a.tex', line: 3, warnings: [], context: ['l.3 a) b)', ')', ''] } },
    { log: ')\nno error\n', want: { status: 0, file: null, line: null, message: null, warnings: [warning], context: [] } },
    // A line reference without a number.
    { log: '(d\n! E\nlater text\n', want: { file: 'd', line: null, message: 'E', context: ['later text', ''] } },
    { log: '(d\n! E\nl.\n', want: { file: 'd', line: null, message: 'E', context: ['l.', ''] } },
    { log: '(d\n! E\nl.12a x\n', want: { file: 'd', line: null } },
    // A file name with a colon and digits in it, or a blank, as the error line names it.
    { log: '(./ch:1:x.tex\n! E\nl.5 x\n', want: { file: './ch:1:x.tex', line: 5, message: 'E' } },
    { log: '(./a b.tex\n./a b.tex:12: E: 3: x\nl.12 x\n', want: { file: './a b.tex', line: 12, message: 'E: 3: x' } },
    { log: '(./main.tex\n[\\directlua]:1: attempt\nl.4 x\n',
      want: { file: './main.tex', line: 4, message: '[\\directlua]:1: attempt' } },
    { log: '! E\n', want: { file: null, fileBytes: null, line: null, message: 'E', context: [''] } },
    { log: overflow, want: { status: 1, output: '', file: null, line: null, message: null, error: 'Error: text buffer overflow' } },
  ];
  for (const { log, want } of rows) {
    const got = quarnel.report(log);
    for (const key of Object.keys(want)) assert.deepStrictEqual(got[key], want[key], `${key} of ${JSON.stringify(log).slice(0, 80)}`);
    const native = nativeRun([], { input: Buffer.from(log) });
    assert.strictEqual(got.output, native.stdout.toString('utf8'), log);
    assert.strictEqual(got.status, native.status, log);
    assert.strictEqual(got.error === null ? '' : `${got.error}\n`, native.stderr.toString(), log);
  }
  // A name that is not UTF-8 comes back as its bytes too.
  const latin1 = Buffer.from('(./d\xe9j\xe0 x.tex\n! E\nl.3 x\n', 'latin1');
  const got = quarnel.report(latin1);
  assert.deepStrictEqual(Buffer.from(got.fileBytes), Buffer.from('./d\xe9j\xe0', 'latin1'));
  assert.strictEqual(got.file, './d\ufffdj\ufffd');
  assert.strictEqual(got.line, 3);
});

test('the report of every log is its warnings and its fields, as the program writes them', () => {
  let withWarnings = 0;
  for (const { dir, logs } of folders) {
    for (const log of logs) {
      const bytes = fs.readFileSync(path.join(dir, log));
      const r = quarnel.report(bytes);
      const where = `${log} of ${dir}`;
      const warnings = r.warnings.map((w) => `${w}\n`).join('');
      if (r.warnings.length > 0) withWarnings += 1;
      assert.ok(r.warnings.every((w) => w === 'Warning: unbalanced ) found'), where);
      if (r.status === 0) {
        assert.strictEqual(r.output, warnings, where);
        continue;
      }
      if (r.line === null) continue;
      const file = r.fileBytes === null ? Buffer.from('<NO FILENAME>') : Buffer.from(r.fileBytes);
      const rest = Buffer.from(`:${r.line}: ${r.message}\n${r.context.map((c) => `${c}\n`).join('')}`);
      assert.deepStrictEqual(Buffer.concat([Buffer.from(warnings), file, rest]), Buffer.from(quarnel.run([], bytes).stdout), where);
    }
  }
  assert.ok(withWarnings > 0, 'no log of the tests holds a warning');
});

test('run takes an array of strings alone; a call after one that overflowed is served anew', () => {
  for (const args of ['-c', null, [1], [['-c']], ['-c', undefined], { length: 0 }]) {
    assert.throws(() => quarnel.run(args, ''), TypeError, JSON.stringify(args));
  }
  const big = `${'x'.repeat(7999)}\n`.repeat(130);
  for (const kernel of ['simd', 'scalar']) {
    assert.throws(() => quarnel.condense(big, { kernel }), /text buffer overflow/);
    assert.strictEqual(quarnel.report('(./a.tex\n! E\nl.3 z\n', { kernel }).line, 3);
    assert.strictEqual(quarnel.unwrap(`${'a'.repeat(79)}\nb\n`, { kernel }), `${'a'.repeat(79)}b\n`);
    assert.strictEqual(quarnel.condense('(a)\nb\n', { kernel }), '\nb\n\n');
  }
});

test('report on logs without an error, without a file and without a line', () => {
  const rows = [
    { log: 'no error at all\n', want: { status: 0, output: '', file: null, fileBytes: null, line: null, message: null,
      context: [], warnings: [], error: null } },
    { log: '! Emergency stop.\n<*> x\n', want: { status: 1, file: null, line: null, message: 'Emergency stop.' } },
    { log: '(./a.tex\n! Undefined control sequence.\nl.5 \\foo\n', want: { status: 1, file: './a.tex', line: 5 } },
    // A string is written as UTF-8, and the text that comes back is read so.
    { log: '(./caf\u00e9.tex\n! Undefined.\nl.2 \u00fc\n', want: { status: 1, file: './caf\u00e9.tex', line: 2,
      context: ['l.2 \u00fc', ''] } },
  ];
  for (const { log, want } of rows) {
    const got = quarnel.report(log);
    for (const key of Object.keys(want)) assert.deepStrictEqual(got[key], want[key], `${key} of ${JSON.stringify(log)}`);
    assert.strictEqual(got.output, nativeRun([], { input: Buffer.from(log) }).stdout.toString('utf8'), log);
  }
});

test('condense throws the program\'s message when the condensed log overflows', () => {
  const big = `${'x'.repeat(7999)}\n`.repeat(130);
  const want = nativeRun(['-c'], { input: big });
  assert.strictEqual(want.status, 1);
  assert.throws(() => quarnel.condense(big), { message: want.stderr.toString().trimEnd() });
  assert.throws(() => quarnel.unwrap(42), TypeError);
});

test('the command gives the native output of every log, on its own and several at once', () => {
  for (const { dir, logs } of folders) {
    const runs = logs.map((log) => []).concat([['-c', ...logs], ['-!', ...logs]]);
    logs.forEach((log, i) => runs[i].push(log));
    for (const words of runs) {
      assert.deepStrictEqual(commandRun(words, { cwd: dir }), nativeRun(words, { cwd: dir }),
        `quarnel ${words.join(' ')} in ${dir}`);
    }
  }
});

test('the command line, standard input and the messages, as the native program', () => {
  const e2e = path.join(tests, 'e2e');
  const doc = path.join(e2e, 'doc.log');
  const rows = [
    { words: ['--help'] },
    { words: ['--version'] },
    { words: ['-c', '--help', '-z'] },
    { words: ['-x'] },
    { words: ['--helpx'] },
    { words: ['--'] },
    { words: ['-c!x', 'doc.log'] },
    { words: [`-x${'y'.repeat(38)}`] },
    { words: ['-c', '-q', 'a.log'] },
    { words: [] , input: fs.readFileSync(doc) },
    { words: ['-'], input: '(./x.tex\n! Missing $ inserted.\nl.3 a\n' },
    { words: ['-!', 'a.log', '-', 'b.log'], input: 'in\n' },
    { words: ['-c', 'a.log', 'missing.log', 'b.log'] },
    { words: ['-!', 'a.log', '.'] },
    { words: ['-c', 'a.log', '-c'] },
    { words: [doc] },
    { words: ['missing.log', 'err.log', 'doc.log'] },
    { words: ['-cc', 'doc.log'] },
  ];
  // A read that fails, in the words of the native program's C library.
  if (process.platform === 'linux') rows.push({ words: ['a.log', '/proc/self/mem'] });
  for (const { words, input } of rows) {
    assert.deepStrictEqual(commandRun(words, { cwd: e2e, input }), nativeRun(words, { cwd: e2e, input }),
      `quarnel ${words.join(' ')}`);
  }
  // Standard error comes after the output written before it.
  for (const words of [['-c', 'a.log', 'missing.log', 'b.log'], ['-!', 'a.log', '.', 'b.log']]) {
    assert.deepStrictEqual(merged([process.execPath, bin], words, e2e), merged([native], words, e2e),
      `quarnel ${words.join(' ')} 2>&1`);
  }
});

test('a reader that goes away ends the command as it ends the native program', () => {
  const big = path.join(require('os').tmpdir(), `quarnel-big-${process.pid}.log`);
  fs.writeFileSync(big, 'line of a log\n'.repeat(200000));
  // The status that bash gives the program at the head of the pipe, and what it wrote on
  // standard error.
  const piped = (...program) => spawnSync('bash', ['-c', '"$@" | head -c 10 >/dev/null; echo "${PIPESTATUS[0]}"',
    'bash', ...program, '-!', big], { encoding: 'utf8' });
  try {
    const want = piped(native);
    assert.strictEqual(want.stdout, '141\n');
    const got = piped(process.execPath, bin);
    assert.deepStrictEqual([got.stdout, got.stderr], [want.stdout, want.stderr]);
  } finally {
    fs.unlinkSync(big);
  }
});

// A pipe opened by name has no position to read from.
test('the command reads a pipe that the shell names, as the native program', () => {
  const lines = ['quarnel <(cat doc.log)', 'quarnel -c a.log <(cat err.log) <(cat doc.log)',
    'cat doc.log | quarnel -! /dev/stdin a.log',
    'f=$(mktemp -u) && mkfifo "$f" && { cat err.log >"$f" & quarnel "$f"; }; s=$?; rm "$f"; exit $s'];
  for (const line of lines) {
    const run = (program) => outcome(spawnSync('bash', ['-c', `program=("$@"); quarnel() { "\${program[@]}" "$@"; }; ${line}`,
      'bash', ...program], { cwd: path.join(tests, 'e2e'), input: '' }));
    const want = run([native]);
    assert.ok(want.stdout.length > 0 && want.stderr.length === 0, line);
    assert.deepStrictEqual(run([process.execPath, bin]), want, line);
  }
});

test('the command takes relative names from a working directory whose name is not UTF-8', () => {
  const top = fs.mkdtempSync(path.join(require('os').tmpdir(), 'quarnel-'));
  // lat\xe9 in Latin-1, which node's own name for its working directory turns into U+FFFD.
  const dir = Buffer.concat([Buffer.from(`${top}/lat`), Buffer.from([0xe9])]);
  try {
    fs.mkdirSync(Buffer.concat([dir, Buffer.from('/sub')]), { recursive: true });
    fs.copyFileSync(path.join(tests, 'e2e', 'doc.log'), Buffer.concat([dir, Buffer.from('/sub/rel.log')]));
    const inDir = (program) => outcome(spawnSync('sh', ['-c', 'cd "$(printf \'lat\\351\')" && exec "$@"', 'sh',
      ...program, 'sub/rel.log', './sub/../sub/rel.log'], { cwd: top, input: '' }));
    const want = inDir([native]);
    assert.strictEqual(want.status, 1);
    assert.deepStrictEqual(inDir([process.execPath, bin]), want);
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
});

// The command on Windows, as node there would see it: its platform win32, its working directory
// C:\proj, and node's calls on names resolved as Windows resolves them, C:\proj being tests/e2e.
test('the command opens the names of Windows, with and without a drive letter, as the native program', () => {
  const e2e = path.join(tests, 'e2e');
  // As a script of its own, whose backslashes are its own.
  const harness = String.raw`
    const fs = require('fs');
    const path = require('path');
    Object.defineProperty(process, 'platform', { value: 'win32' });
    process.cwd = () => 'C:\\proj';
    const onDisk = (name) => {
      const full = path.win32.resolve('C:\\proj', Buffer.isBuffer(name) ? name.toString() : String(name));
      const m = /^C:\\proj(\\.*)?$/i.exec(full);
      return m === null ? '/nonexistent' : path.join(${JSON.stringify(e2e)}, ...(m[1] || '').split('\\'));
    };
    // The module is read before node's calls are taken over.
    require(${JSON.stringify(path.join(packageDir, 'lib', 'module.js'))}).loadModule('simd');
    for (const call of ['openSync', 'statSync']) {
      const real = fs[call];
      fs[call] = (name, ...rest) => real(onDisk(name), ...rest);
    }
    process.argv = [process.argv[0], ${JSON.stringify(bin)}, ...process.argv.slice(1)];
    require(${JSON.stringify(bin)});`;
  const names = ['C:\\proj\\doc.log', 'c:/proj/err.log', '\\proj\\a.log', 'doc.log', 'C:b.log', 'C:\\proj\\no.log'];
  const got = outcome(spawnSync(process.execPath, ['-e', harness, '--', '-c', ...names], { cwd: '/', input: '', env: { ...process.env, QUARNEL_WASM_KERNEL: 'simd' } }));
  const want = nativeRun(['-c', 'doc.log', 'err.log', 'a.log', 'doc.log', 'b.log', 'no.log'], { cwd: e2e });
  const text = (r) => ({ status: r.status, stdout: r.stdout.toString('latin1'), stderr: r.stderr.toString('latin1') });
  const expected = text(want);
  expected.stderr = expected.stderr.replace('`no.log\'', '`C:\\proj\\no.log\'');
  assert.deepStrictEqual(text(got), expected, `quarnel -c ${names.join(' ')}`);
});
