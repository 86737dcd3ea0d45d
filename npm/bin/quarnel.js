#!/usr/bin/env node
'use strict';
// The quarnel command, run by the WebAssembly build: the native program's words, streams, output
// and exit status.

const { loadModule } = require('../lib/module');
const { runCommand } = require('../lib/host');

process.exitCode = runCommand(loadModule(process.env.QUARNEL_WASM_KERNEL || undefined), [
  'quarnel',
  ...process.argv.slice(2),
]);
