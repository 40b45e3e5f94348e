# add_gauge_module(NAME FOLDER [OUTPUT_DIR]): builds the gauge in FOLDER (its
# .cpp and .rc) with the framework into NAME.dll in OUTPUT_DIR, which is
# GAUGE_DIST_DIR unless given.
#
# A module is self-contained: no C runtime and no imports, the library entry
# routine as the image's entry point, x87 floating point for any i686, and no
# time stamp, so the same sources always give the same bytes.

set(GAUGE_FRAMEWORK_DIR ${CMAKE_SOURCE_DIR}/framework)
set(GAUGE_FRAMEWORK_SOURCES
    ${GAUGE_FRAMEWORK_DIR}/exports.cpp
    ${GAUGE_FRAMEWORK_DIR}/lifecycle.cpp)

set(GAUGE_COMPILE_OPTIONS
    -O2 -march=i686 -mfpmath=387 -mno-sse
    -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1
    -malign-data=abi
    -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-ident -fno-stack-protector
    -Wall -Wextra -Werror
    # Records name only their non-zero fields; the rest are zero by design.
    -Wno-missing-field-initializers)

# The linker is lld, called directly (nothing of the compiler driver's
# start-up files or libraries goes in). Unlike the binutils linker it can fold
# the export directory and the constants into the code section, which leaves
# four sections (code, records, resources, base relocations) and keeps the
# image within a page of its resources. Version 16 numbers the exports from
# ordinal 1, as Windows' own linker does; 14 leaves an empty slot 0.
find_program(GAUGE_LLD NAMES ld.lld-16 REQUIRED)
set(CMAKE_CXX_CREATE_SHARED_MODULE
    "${GAUGE_LLD} -m i386pe --shared <LINK_FLAGS> <OBJECTS> -o <TARGET>")
set(GAUGE_LINK_OPTIONS
    --strip-all
    --entry=_LibraryEntry@12
    --no-insert-timestamp
    # Windows 95 and NT 4.0 onwards load a DLL that asks for 4.0; the
    # linker's default of 6.0 is refused by everything before Vista.
    --major-os-version=4 --minor-os-version=0
    --major-subsystem-version=4 --minor-subsystem-version=0
    ${GAUGE_FRAMEWORK_DIR}/exports.def
    --Xlink=-merge:.edata=.rdata
    --Xlink=-merge:.rdata=.text)

# The resource compiler does not report the pictures a script embeds, so
# every resource script depends on every picture.
file(GLOB_RECURSE GAUGE_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/gauges/*.bmp)

function(add_gauge_module name folder)
  set(output_dir ${GAUGE_DIST_DIR})
  if(ARGC GREATER 2)
    set(output_dir ${ARGV2})
  endif()
  file(GLOB gauge_sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.rc)
  file(GLOB gauge_scripts CONFIGURE_DEPENDS ${folder}/*.rc)
  set_source_files_properties(${gauge_scripts} PROPERTIES OBJECT_DEPENDS "${GAUGE_PICTURES}")
  add_library(${name} MODULE ${gauge_sources} ${GAUGE_FRAMEWORK_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_features(${name} PRIVATE cxx_std_20)
  set_target_properties(${name} PROPERTIES
      CXX_EXTENSIONS OFF
      PREFIX ""
      SUFFIX ".dll"
      LIBRARY_OUTPUT_DIRECTORY ${output_dir})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_COMPILE_OPTIONS}>)
  target_link_options(${name} PRIVATE ${GAUGE_LINK_OPTIONS})
  # The lifecycle routines are a few calls each: optimise them for size. The
  # value callbacks in the gauge files keep -O2, which gives them the
  # shortest paths.
  set_source_files_properties(${GAUGE_FRAMEWORK_SOURCES} TARGET_DIRECTORY ${name}
      PROPERTIES COMPILE_OPTIONS -Os)
endfunction()
