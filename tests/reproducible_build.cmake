# Builds the modules again with the toolchain named by TOOLCHAIN (a file of
# cmake/) from a copy of their sources in another folder and checks that
# every module comes out byte for byte as the main build made it: the output
# depends on neither time nor place.
#   cmake -DSOURCE_DIR=... -DTOOLCHAIN=... -DDIST_DIR=... -DWORK_DIR=... -P reproducible_build.cmake
file(REMOVE_RECURSE ${WORK_DIR})
foreach(part CMakeLists.txt cmake framework gauges)
  file(COPY ${SOURCE_DIR}/${part} DESTINATION ${WORK_DIR}/source)
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/build
          -DCMAKE_TOOLCHAIN_FILE=${WORK_DIR}/source/cmake/${TOOLCHAIN}.cmake
          -DCMAKE_BUILD_TYPE=Release -DGAUGE_DIST_DIR=${WORK_DIR}/dist
  OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the second build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel 4 OUTPUT_QUIET RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the second build failed")
endif()

file(GLOB modules RELATIVE ${DIST_DIR} ${DIST_DIR}/*.dll)
if(NOT modules)
  message(FATAL_ERROR "no modules in ${DIST_DIR}")
endif()
foreach(module ${modules})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIST_DIR}/${module} ${WORK_DIR}/dist/${module}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${module} differs between the two builds")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "identical: ${modules}")
