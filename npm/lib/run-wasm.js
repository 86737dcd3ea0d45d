#!/usr/bin/env node
'use strict';
// Runs a WASI module as a command: node run-wasm.js [-0 NAME] MODULE.wasm [word ...], NAME being
// its argv[0] (by default the module's name), as qemu-user takes it. The WebAssembly build of the
// tests runs its test programs through this, and the end-to-end tests run the program so.

const fs = require('fs');
const { runCommand, moduleName } = require('./host');

let words = process.argv.slice(2);
let name = null;
if (words[0] === '-0') {
  name = words[1];
  words = words.slice(2);
}
const [file, ...rest] = words;
const wasm = new WebAssembly.Module(fs.readFileSync(file));
process.exitCode = runCommand(wasm, [name === null ? moduleName(file) : name, ...rest]);
