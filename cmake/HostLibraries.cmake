# The host's libraries and the libraries they link: the support library, one
# host library per folder (host/CMakeLists.txt) and the gauges' layouts. The
# native build and the fuzz build both include this file, so both build the
# host from the same lists.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH GAUGE_SOURCE_ROOT)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# static_libraries(TARGET ARCHIVES name... [BY_NAME name...] [INCLUDE_DIRS dir...] [LIBRARIES library...]):
# an interface target that links the archives libNAME.a, and the libraries
# BY_NAME as -lNAME (the archive in a static executable, the shared library
# elsewhere), and says when the build is configured which archive each is
# and which package it came from.
function(static_libraries target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARCHIVES;BY_NAME;INCLUDE_DIRS;LIBRARIES")
  set(archives "")
  set(origins "")
  foreach(name IN LISTS arg_ARCHIVES arg_BY_NAME)
    find_library(GAUGE_ARCHIVE_${name} NAMES lib${name}.a REQUIRED)
    set(archive ${GAUGE_ARCHIVE_${name}})
    execute_process(COMMAND dpkg-query -S ${archive} OUTPUT_VARIABLE owner RESULT_VARIABLE unknown
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(package "no package known")
    if(NOT unknown)
      string(REGEX REPLACE ":.*" "" package "${owner}")
    endif()
    if(name IN_LIST arg_BY_NAME)
      list(APPEND archives ${name})
      list(APPEND origins "${archive} (${package}, in static executables)")
    else()
      list(APPEND archives ${archive})
      list(APPEND origins "${archive} (${package})")
    endif()
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${arg_INCLUDE_DIRS})
  target_link_libraries(${target} INTERFACE ${archives} ${arg_LIBRARIES})
  list(JOIN origins ", " origins)
  message(STATUS "${target} links ${origins}")
endfunction()

# The libraries from outside are linked statically: a tool run is short, and
# loading and resolving shared libraries (two dozen for the drawing alone,
# most for a windowing backend the tools never use) cost more than a whole
# picture. The worker program and the tool are static executables, still
# placed at a random address.
# The CPU emulator.
pkg_check_modules(UNICORN REQUIRED unicorn)
# Its x86 emulator alone: the other architectures' routines that its engine
# names are stood in for (host/emu/x86_only), and the linker takes none of
# their code from the archive.
add_library(unicorn_x86_only OBJECT ${GAUGE_SOURCE_ROOT}/host/emu/x86_only/other_architectures.cpp)
static_libraries(unicorn_static ARCHIVES unicorn INCLUDE_DIRS ${UNICORN_INCLUDE_DIRS}
                 LIBRARIES $<TARGET_OBJECTS:unicorn_x86_only> Threads::Threads m)
add_dependencies(unicorn_static unicorn_x86_only)
# Drawing: Cairo with its image and FreeType backends, and PNG. Fontconfig
# comes with Cairo's FreeType backend; the tools load their fonts by path.
# The emulator's archive carries a crc32 of its own, as zlib's does: a
# program with both (the tests, the benchmarks) takes zlib's shared library.
pkg_check_modules(CAIRO REQUIRED cairo cairo-ft freetype2 libpng)
static_libraries(drawing_static
                 ARCHIVES cairo pixman-1 fontconfig expat freetype png16 brotlidec brotlicommon BY_NAME z
                 INCLUDE_DIRS ${CAIRO_INCLUDE_DIRS} LIBRARIES Threads::Threads m)
# The worker processes' messages and system-call filter.
find_package(nlohmann_json REQUIRED)
pkg_check_modules(SECCOMP REQUIRED libseccomp)
static_libraries(seccomp_static ARCHIVES seccomp INCLUDE_DIRS ${SECCOMP_INCLUDE_DIRS})

add_subdirectory(${GAUGE_SOURCE_ROOT}/support ${CMAKE_BINARY_DIR}/support)
add_subdirectory(${GAUGE_SOURCE_ROOT}/host ${CMAKE_BINARY_DIR}/host)
# What the gauges' layouts tell the host beyond their records.
add_library(gauge_layouts STATIC ${GAUGE_SOURCE_ROOT}/gauges/gauge_layouts.cpp)
target_link_libraries(gauge_layouts PUBLIC host_render)
gauge_view(gauge_layouts FOLDERS gauges LINKS host_render)
