# Cross toolchain for the gauge modules with the Windows-native conventions:
# the cl-style compiler driver, the link-style linker and the rc-style
# resource compiler, all of LLVM 16, for 32-bit Windows. It needs no Windows
# SDK and no C runtime: the modules use neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_CXX_COMPILER clang-cl-16)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_RC_COMPILER llvm-rc-16)
set(CMAKE_LINKER lld-link-16)
set(CMAKE_AR llvm-lib-16)
# Without a C runtime no test program can be linked into an executable, so
# CMake's look at the compiler stops at a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
