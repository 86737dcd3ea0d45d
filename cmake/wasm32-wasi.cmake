# Build for WebAssembly with WASI (Debian: clang, lld, wasi-libc, libc++-dev-wasm32,
# libc++abi-dev-wasm32, libclang-rt-dev-wasm32 of the installed clang's version); the module runs
# under node with the package's own WASI layer (npm/lib/wasi.js). QUARNEL_WASM_SIMD=ON builds it
# with the 128-bit SIMD instructions.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# Debian keeps the WASI headers apart from the build machine's, and clang would look in both: the
# include paths are given in full. The module has no exceptions to unwind.
execute_process(COMMAND clang++ -print-resource-dir OUTPUT_VARIABLE quarnel_clang_resources
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem ${quarnel_clang_resources}/include -isystem /usr/include/wasm32-wasi")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem /usr/include/wasm32-wasi/c++/v1 \
-isystem ${quarnel_clang_resources}/include -isystem /usr/include/wasm32-wasi -fno-exceptions")
# The names of functions are kept for a stack trace; the debugging sections are not shipped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L/usr/lib/wasm32-wasi -Wl,--strip-debug -Wno-unused-command-line-argument")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The tests and the kernels' test run under node, through the same WASI layer as the package.
set(CMAKE_CROSSCOMPILING_EMULATOR node ${CMAKE_CURRENT_LIST_DIR}/../npm/lib/run-wasm.js)
