# Builds each gauge source of FIXTURE_DIR as a module of its own with the
# module toolchain TOOLCHAIN (a file of cmake/), and passes only when the
# compiler refuses every one with the message its first line names
# ("// refused with: TEXT"): a mistake the framework catches while a gauge
# compiles is told in words that say what to change.
#   cmake -DSOURCE_DIR=... -DTOOLCHAIN=... -DFIXTURE_DIR=... -DWORK_DIR=... -P refused_at_compile_time.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/cmake ${SOURCE_DIR}/framework DESTINATION ${WORK_DIR}/source)
file(GLOB fixtures ${FIXTURE_DIR}/*.cpp)
if(NOT fixtures)
  message(FATAL_ERROR "no gauge sources in ${FIXTURE_DIR}")
endif()
set(modules "cmake_minimum_required(VERSION 3.25)\nproject(refused LANGUAGES CXX)\ninclude(cmake/GaugeModule.cmake)\n")
foreach(fixture ${fixtures})
  get_filename_component(name ${fixture} NAME_WE)
  file(COPY ${fixture} DESTINATION ${WORK_DIR}/source/${name})
  string(APPEND modules "add_gauge_module(${name} \${CMAKE_SOURCE_DIR}/${name})\n")
endforeach()
file(WRITE ${WORK_DIR}/source/CMakeLists.txt "${modules}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/build
          -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/source/cmake/${TOOLCHAIN}.cmake
          -DCMAKE_BUILD_TYPE=Release -DGAUGE_DIST_DIR=${WORK_DIR}/dist
  OUTPUT_VARIABLE configure_output ERROR_VARIABLE configure_output RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the fixtures failed:\n${configure_output}")
endif()

foreach(fixture ${fixtures})
  get_filename_component(name ${fixture} NAME_WE)
  file(STRINGS ${fixture} expected LIMIT_COUNT 1 REGEX "^// refused with: ")
  string(REGEX REPLACE "^// refused with: " "" expected "${expected}")
  if(expected STREQUAL "")
    message(FATAL_ERROR "${name}: its first line names no message (// refused with: TEXT)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target ${name}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE built)
  if(built EQUAL 0)
    message(FATAL_ERROR "${name} compiled, expected the compiler to refuse it with: ${expected}")
  endif()
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${name} was refused without saying \"${expected}\":\n${output}")
  endif()
  message(STATUS "${name}: refused with \"${expected}\"")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
