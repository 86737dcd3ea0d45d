'use strict';
// quarnel's JavaScript calls: the program's three modes on a log's text, run in memory by the
// same WebAssembly module as the quarnel command, so that they give the text the program prints.

const { loadModule } = require('./module');
const { run: runModule, MemoryInput, MemoryOutput } = require('./wasi');

const decoder = new TextDecoder();

// The program with the words args on input as its standard input.
function run(args, input, options = {}) {
  const bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
  if (!(bytes instanceof Uint8Array)) throw new TypeError('the log must be a string or a Uint8Array');
  const stdout = new MemoryOutput();
  const stderr = new MemoryOutput();
  const status = runModule(loadModule(options.kernel), {
    args: ['quarnel', ...args],
    streams: [new MemoryInput(bytes), stdout, stderr],
  });
  return { status, stdout: new Uint8Array(stdout.bytes()), stderr: new Uint8Array(stderr.bytes()) };
}

// A mode's output as text; a run that fails says why, in the program's own words.
function text(args, input, options) {
  const r = run(args, input, options);
  if (r.status !== 0) throw new Error(decoder.decode(r.stderr).trimEnd());
  return decoder.decode(r.stdout);
}

// The first line of a report: file:line:message, where the file may hold colons, the line is a
// number, and either may be missing.
const REPORT_LINE = /^(.*?):(\d+|<NO LINENUMBER>):(.*)$/;

function report(input, options) {
  const r = run([], input, options);
  const output = decoder.decode(r.stdout);
  if (r.status === 0) return { status: 0, output, file: null, line: null, message: null, context: [] };
  const lines = output.split('\n');
  const found = REPORT_LINE.exec(lines[0]);
  if (found === null) throw new Error(decoder.decode(r.stderr).trimEnd() || `not a report: ${lines[0]}`);
  if (lines[lines.length - 1] === '') lines.pop();
  return {
    status: 1,
    output,
    file: found[1] === '<NO FILENAME>' ? null : found[1],
    line: found[2] === '<NO LINENUMBER>' ? null : Number(found[2]),
    message: found[3].replace(/^ /, ''),
    context: lines.slice(1),
  };
}

const unwrap = (input, options) => text(['-!'], input, options);
const condense = (input, options) => text(['-c'], input, options);

module.exports = { report, unwrap, condense, run };
