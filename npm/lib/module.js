'use strict';
// The compiled WebAssembly module of quarnel: the build with SIMD128 where the engine has it,
// the scalar one where it does not.

const fs = require('fs');
const path = require('path');

const files = { simd: 'quarnel-simd.wasm', scalar: 'quarnel.wasm' };
const compiled = {};
// The kind that this engine runs by default, once it is known.
let defaultKind;

// Returns the module of the given kind ("simd" or "scalar"; by default the first that this engine
// can run), compiled once.
function loadModule(kind) {
  let bytes = null;
  if (kind === undefined && defaultKind === undefined) {
    bytes = fs.readFileSync(path.join(__dirname, '..', 'wasm', files.simd));
    defaultKind = WebAssembly.validate(bytes) ? 'simd' : 'scalar';
  }
  if (kind === undefined) kind = defaultKind;
  if (!(kind in files)) throw new TypeError(`no WebAssembly build of kind ${kind}: simd or scalar`);
  if (compiled[kind] === undefined) {
    if (bytes === null || kind !== 'simd') bytes = fs.readFileSync(path.join(__dirname, '..', 'wasm', files[kind]));
    compiled[kind] = new WebAssembly.Module(bytes);
  }
  return compiled[kind];
}

module.exports = { loadModule };
