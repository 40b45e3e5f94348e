# The libraries of the native build beyond the host's own (see
# HostLibraries.cmake), each found once for every target.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# The live panel's HTTP server: Beast and Asio, headers only.
find_package(Boost 1.74 REQUIRED CONFIG)
# The live panel names each picture by a hash of its bytes.
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# The catalogue of variables and panel files (TOML), read through toml++ as
# the headers alone: Debian ships its compiled part as a shared library
# only, which a static tool cannot take.
pkg_check_modules(TOMLPLUSPLUS REQUIRED tomlplusplus)
add_library(tomlplusplus_headers INTERFACE)
target_include_directories(tomlplusplus_headers INTERFACE ${TOMLPLUSPLUS_INCLUDE_DIRS})
target_compile_definitions(tomlplusplus_headers INTERFACE TOML_HEADER_ONLY=1)
# The animations of recorded flights: WebP's encoder, and the muxer that
# joins pieces encoded side by side; linked statically, as the drawing is.
pkg_check_modules(WEBP REQUIRED libwebp libwebpmux)
static_libraries(webp_static ARCHIVES webpmux webp INCLUDE_DIRS ${WEBP_INCLUDE_DIRS} LIBRARIES Threads::Threads m)
