# The libraries of the native build beyond the host's own (see
# HostLibraries.cmake), each found once for every target.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
