# The libraries of the native build beyond the host's own (see
# HostLibraries.cmake), each found once for every target.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
# The live panel's HTTP server.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The live panel names each picture by a hash of its bytes.
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# Panel files, read by the panel and serve verbs.
pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
