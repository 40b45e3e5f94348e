# add_gauge_module(NAME FOLDER [OUTPUT_DIR]): builds the gauge in FOLDER (its
# .cpp and .rc) with the framework into NAME.dll in OUTPUT_DIR, which is
# GAUGE_DIST_DIR unless given.
#
# A module is self-contained: no C runtime and no imports, the library entry
# routine as the image's entry point, x87 floating point for any x86, and no
# time stamp, so the same sources always give the same bytes.

set(GAUGE_FRAMEWORK_DIR ${CMAKE_SOURCE_DIR}/framework)
set(GAUGE_FRAMEWORK_SOURCES
    ${GAUGE_FRAMEWORK_DIR}/exports.cpp
    ${GAUGE_FRAMEWORK_DIR}/lifecycle.cpp)

# The options of each family of compiler driver: GAUGE_COMPILE_OPTIONS,
# GAUGE_SIZE_OPTIONS, GAUGE_LINK_OPTIONS and the link rule.
if(MSVC)
  include(${CMAKE_CURRENT_LIST_DIR}/GaugeOptionsWindowsConventions.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/GaugeOptionsGnu.cmake)
endif()

# The resource compiler does not report the pictures a script embeds, so
# every resource script depends on every picture.
file(GLOB_RECURSE GAUGE_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/gauges/*.bmp ${CMAKE_SOURCE_DIR}/examples/*.bmp)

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
  # value callbacks in the gauge files keep the speed options, which give
  # them the shortest paths.
  set_source_files_properties(${GAUGE_FRAMEWORK_SOURCES} TARGET_DIRECTORY ${name}
      PROPERTIES COMPILE_OPTIONS "${GAUGE_SIZE_OPTIONS}")
endfunction()
