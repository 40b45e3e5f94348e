# The host's libraries and the libraries they link: the support library, one
# host library per folder (host/CMakeLists.txt) and the gauges' layouts. The
# native build and the fuzz build both include this file, so both build the
# host from the same lists.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH GAUGE_SOURCE_ROOT)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# The CPU emulator, linked statically: the shared library's start-up (its
# symbols resolved at every run of a tool) costs more than a whole picture.
pkg_check_modules(UNICORN REQUIRED unicorn)
find_library(UNICORN_STATIC_LIBRARY NAMES libunicorn.a HINTS ${UNICORN_LIBRARY_DIRS} REQUIRED)
add_library(unicorn_static INTERFACE)
target_include_directories(unicorn_static INTERFACE ${UNICORN_INCLUDE_DIRS})
target_link_libraries(unicorn_static INTERFACE ${UNICORN_STATIC_LIBRARY} Threads::Threads m)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The worker processes' messages and system-call filter.
find_package(nlohmann_json REQUIRED)
# Linked statically, as the emulator is, so that the worker program can be a
# static position-independent executable.
pkg_check_modules(SECCOMP REQUIRED libseccomp)
find_library(SECCOMP_STATIC_LIBRARY NAMES libseccomp.a HINTS ${SECCOMP_LIBRARY_DIRS} REQUIRED)
add_library(seccomp_static INTERFACE)
target_include_directories(seccomp_static INTERFACE ${SECCOMP_INCLUDE_DIRS})
target_link_libraries(seccomp_static INTERFACE ${SECCOMP_STATIC_LIBRARY})

add_subdirectory(${GAUGE_SOURCE_ROOT}/support ${CMAKE_BINARY_DIR}/support)
add_subdirectory(${GAUGE_SOURCE_ROOT}/host ${CMAKE_BINARY_DIR}/host)
# What the gauges' layouts tell the host beyond their records.
add_library(gauge_layouts STATIC ${GAUGE_SOURCE_ROOT}/gauges/gauge_layouts.cpp)
target_link_libraries(gauge_layouts PUBLIC host_render)
gauge_view(gauge_layouts FOLDERS gauges LINKS host_render)
