'use strict';
// Runs a WebAssembly build of quarnel, or of one of its tests, as a command of the host: with the
// host process's words, standard streams, files and working directory.

const path = require('path');
const { run, HostFile, HostRoot, HostWorkingDirectory } = require('./wasi');

// Returns the exit status of the module wasm run with the words args, args[0] being its name. The
// program opens its inputs in the working directory, descriptor 4.
function runCommand(wasm, args) {
  return run(wasm, {
    args,
    env: { QUARNEL_WORKING_DIRECTORY_FD: '4' },
    streams: [new HostFile(0, false), new HostFile(1, false), new HostFile(2, false), new HostRoot(),
      new HostWorkingDirectory()],
  });
}

module.exports = { runCommand, moduleName: (file) => path.basename(file, '.wasm') };
