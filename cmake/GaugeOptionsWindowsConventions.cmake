# The module options for the cl-style driver: clang-cl with lld-link here,
# or cl with its own linker on Windows. Both take the same options.

set(GAUGE_COMPILE_OPTIONS
    # x87 floating point for any x86: no SSE.
    /O2 /arch:IA32
    # No security cookie, run-time type information or exceptions, and no
    # guard round the initialisation of local statics: each would call into a
    # C runtime. No default libraries named in the objects.
    /GS- /GR- /EHs-c- /Zc:threadSafeInit- /Zl
    # Objects without a time stamp.
    /Brepro
    /W4 /WX)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Records name only their non-zero fields; the rest are zero by design.
  list(APPEND GAUGE_COMPILE_OPTIONS -Wno-missing-field-initializers)
endif()
set(GAUGE_SIZE_OPTIONS /O1)
# Nor does CMake choose a C runtime for them.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")

# No C runtime at all, the import library left with the objects, and the
# image as the GNU-style build makes it: the constants and the export
# directory in the code section, version 4.0 asked for, and a time stamp
# that is a hash of the contents.
set(CMAKE_CXX_CREATE_SHARED_MODULE
    "<CMAKE_LINKER> /nologo /dll <LINK_FLAGS> <OBJECTS> /out:<TARGET> /implib:<OBJECT_DIR>/import.lib")
set(GAUGE_LINK_OPTIONS
    /nodefaultlib
    /entry:LibraryEntry
    /def:${GAUGE_FRAMEWORK_DIR}/exports.def
    /brepro
    /merge:.rdata=.text
    # Windows 95 and NT 4.0 onwards load a DLL that asks for 4.0.
    /subsystem:windows,4.0 /osversion:4.0)
