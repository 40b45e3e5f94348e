# The libraries of the native build beyond the host's own (see
# HostLibraries.cmake), each found once for every target.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# The live panel's HTTP server: Beast and Asio, headers only.
find_package(Boost 1.74 REQUIRED CONFIG)
# The live panel names each picture by a hash of its bytes.
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# The catalogue of variables and panel files (TOML), and the animations of
# recorded flights (WebP: its encoder, and the muxer that joins pieces
# encoded side by side).
pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpmux)
