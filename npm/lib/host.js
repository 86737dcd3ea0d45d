'use strict';
// Runs a WebAssembly build of quarnel, or of one of its tests, as a command of the host: with the
// host process's words, standard streams, files and working directory.

const path = require('path');
const { run, HostFile, HostRoot, guestPath } = require('./wasi');

// Returns the exit status of the module wasm run with the words args, args[0] being its name.
function runCommand(wasm, args) {
  return run(wasm, {
    args,
    env: { QUARNEL_WORKING_DIRECTORY: guestPath(process.cwd()) },
    streams: [new HostFile(0, false), new HostFile(1, false), new HostFile(2, false), new HostRoot()],
  });
}

module.exports = { runCommand, moduleName: (file) => path.basename(file, '.wasm') };
