'use strict';
// quarnel's JavaScript calls: the program's three modes on a log's text, run in memory by the
// same WebAssembly module as the quarnel command, so that they give the text the program prints,
// and the report's fields as the program found them.

const { loadModule } = require('./module');
const { instantiate, MemoryInput, MemoryOutput } = require('./wasi');

const decoder = new TextDecoder();

// The log as bytes: a string is written as UTF-8.
function logBytes(input) {
  const bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
  if (!(bytes instanceof Uint8Array)) throw new TypeError('the log must be a string or a Uint8Array');
  return bytes;
}

// The program with the words args on input as its standard input, in an instance of its own, since
// a run of the whole program ends the module's process.
function run(args, input, options = {}) {
  if (!Array.isArray(args) || !args.every((a) => typeof a === 'string')) {
    throw new TypeError('the words must be an array of strings');
  }
  const bytes = logBytes(input);
  const stdout = new MemoryOutput();
  const stderr = new MemoryOutput();
  const status = instantiate(loadModule(options.kernel), {
    args: ['quarnel', ...args],
    streams: [new MemoryInput(bytes), stdout, stderr],
  }).start();
  return { status, stdout: new Uint8Array(stdout.bytes()), stderr: new Uint8Array(stderr.bytes()) };
}

// One instance of each build serves the calls below one after another: each call handles one log
// as the program handles one input, and returns. A call that ends the module's process instead
// (the condensed log outgrew its room) leaves the instance spent, and the next call makes another.
const instances = new Map();
const MODES = { report: 0, condense: 1, unwrap: 2 };

function call(mode, input, options = {}) {
  const bytes = logBytes(input);
  const wasm = loadModule(options.kernel);
  let instance = instances.get(wasm);
  if (instance === undefined) {
    instance = instantiate(wasm, { args: ['quarnel'], streams: [] });
    instances.set(wasm, instance);
  }
  const stdout = new MemoryOutput();
  const stderr = new MemoryOutput();
  instance.setStreams([new MemoryInput(bytes), stdout, stderr]);
  const r = instance.call('quarnel_call', MODES[mode]);
  let fields = null;
  if (r.exited) {
    instances.delete(wasm);
  } else if (r.value === 1) {
    const at = instance.call('quarnel_call_fields').value;
    const v = new DataView(instance.bytes().buffer);
    fields = Array.from({ length: 9 }, (_, i) => v.getUint32(at + 4 * i, true));
  }
  instance.setStreams([]);
  return { status: r.exited ? r.status : r.value, stdout: stdout.bytes(), stderr: stderr.bytes(), fields };
}

// A mode's output as text; a run that fails says why, in the program's own words.
function text(mode, input, options) {
  const r = call(mode, input, options);
  if (r.status !== 0) throw new Error(decoder.decode(r.stderr).trimEnd());
  return decoder.decode(r.stdout);
}

// The lines of bytes, without the newline that ends the last.
function lines(bytes) {
  if (bytes.length === 0) return [];
  const all = decoder.decode(bytes).split('\n');
  if (all[all.length - 1] === '') all.pop();
  return all;
}

const LINE_NUMBER = /^[0-9]+$/;

function report(input, options) {
  const r = call('report', input, options);
  const output = decoder.decode(r.stdout);
  const none = { output, file: null, fileBytes: null, line: null, message: null, context: [] };
  if (r.fields === null) {
    // No error line, or no report at all: a condensed log that outgrew its room.
    const error = decoder.decode(r.stderr).trimEnd();
    return { status: r.status, ...none, warnings: lines(r.stdout), error: error === '' ? null : error };
  }
  const [, hasFile, hasLine, start, fileEnd, lineStart, lineEnd, message, end] = r.fields;
  const out = r.stdout;
  const fileBytes = hasFile ? new Uint8Array(out.subarray(start, fileEnd)) : null;
  const lineField = decoder.decode(out.subarray(lineStart, lineEnd));
  let messageEnd = out.indexOf(0x0a, message);
  if (messageEnd < 0 || messageEnd > end) messageEnd = end;
  // The message, without the blank that TeX writes after its "!" and the report after the line.
  const text = decoder.decode(out.subarray(message, messageEnd));
  return {
    status: 1,
    output,
    file: fileBytes === null ? null : decoder.decode(fileBytes),
    fileBytes,
    line: hasLine && LINE_NUMBER.test(lineField) ? Number(lineField) : null,
    message: text.startsWith(' ') ? text.slice(1) : text,
    context: lines(out.subarray(Math.min(messageEnd + 1, end), end)),
    warnings: lines(out.subarray(0, start)),
    error: null,
  };
}

const unwrap = (input, options) => text('unwrap', input, options);
const condense = (input, options) => text('condense', input, options);

module.exports = { report, unwrap, condense, run };
