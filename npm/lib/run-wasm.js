#!/usr/bin/env node
'use strict';
// Runs a WASI module as a command: node run-wasm.js MODULE.wasm [word ...]. The build of the
// tests for WebAssembly runs its test programs through this.

const fs = require('fs');
const { runCommand, moduleName } = require('./host');

const [file, ...words] = process.argv.slice(2);
const wasm = new WebAssembly.Module(fs.readFileSync(file));
process.exitCode = runCommand(wasm, [moduleName(file), ...words]);
