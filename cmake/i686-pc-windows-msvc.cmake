# Cross toolchain for the gauge modules with the Windows-native conventions:
# the cl-style compiler driver, the link-style linker and the rc-style
# resource compiler of LLVM, for 32-bit Windows. It needs no Windows SDK and
# no C runtime: the modules use neither. Debian's LLVM 16 comes first (the
# lld-link of LLVM 14 numbers the exports from ordinal 0); elsewhere, as on
# Windows, the unversioned names.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
find_program(CMAKE_CXX_COMPILER NAMES clang-cl-16 clang-cl REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-16 llvm-rc REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link-16 lld-link REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib-16 llvm-lib REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
# Without a C runtime no test program can be linked into an executable, so
# CMake's look at the compiler stops at a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
