# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64); the program runs
# under wine, or on Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# One quarnel.exe that needs no DLL of the compiler's.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
