# The libraries of the native build, each found once for every target.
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
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
# The live panel's HTTP server.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
