#!/usr/bin/env node
'use strict';
// Prints what -! costs the WebAssembly build's host: node bench/wasm_writes.js MODULE.wasm LOG runs
// the module as the command does, with standard output a file of the host, and as the JavaScript
// calls do, with standard output in memory, and prints for each the host writes that standard
// output took and the best time of five runs. Each piece that the module hands the host in one
// gathering write costs the host a write of its own.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { run, HostFile, HostRoot, HostWorkingDirectory, MemoryInput, MemoryOutput } =
  require('../npm/lib/wasi');

const [moduleFile, log] = process.argv.slice(2);
if (!moduleFile || !log) {
  process.stderr.write('usage: node bench/wasm_writes.js MODULE.wasm LOG\n');
  process.exit(2);
}
const wasm = new WebAssembly.Module(fs.readFileSync(moduleFile));
const bytes = fs.readFileSync(log);

// Counts the writes made to a stream.
function counted(stream) {
  let writes = 0;
  const write = stream.write.bind(stream);
  stream.write = (b) => { writes += 1; return write(b); };
  return { stream, writes: () => writes };
}

function best(label, once) {
  let ms = Infinity;
  let writes = 0;
  for (let i = 0; i < 5; i++) {
    const start = process.hrtime.bigint();
    writes = once();
    ms = Math.min(ms, Number(process.hrtime.bigint() - start) / 1e6);
  }
  console.log(`${label}: ${writes} host writes, ${ms.toFixed(1)} ms`);
}

const outName = path.join(os.tmpdir(), `quarnel-wasm-writes-${process.pid}`);
best('command, standard output a file', () => {
  const fd = fs.openSync(outName, 'w');
  const out = counted(new HostFile(fd, false));
  run(wasm, {
    args: ['quarnel', '-!', path.resolve(log)],
    env: { QUARNEL_WORKING_DIRECTORY_FD: '4' },
    streams: [new HostFile(0, false), out.stream, new HostFile(2, false), new HostRoot(),
      new HostWorkingDirectory()],
  });
  fs.closeSync(fd);
  return out.writes();
});
fs.unlinkSync(outName);
best('standard output in memory', () => {
  const out = counted(new MemoryOutput());
  run(wasm, { args: ['quarnel', '-!'], streams: [new MemoryInput(bytes), out.stream, new MemoryOutput()] });
  return out.writes();
});
