# Disassembles the code of every module object under OBJECT_DIRS (the
# objects, not the images: an image's code section also holds its constants
# and export directory, whose bytes would read as instructions) and fails on
# any instruction of SSE or MMX, which the host's oldest processors lack:
# each either names one of their registers or is a conversion to an integer
# register, a fence, a prefetch, a non-temporal store or a use of their
# control register.
#   cmake -DOBJECT_DIRS=dir;dir -P x87_only.cmake
find_program(OBJDUMP NAMES llvm-objdump-16 REQUIRED)
set(objects)
foreach(dir ${OBJECT_DIRS})
  file(GLOB_RECURSE found ${dir}/*.obj)
  if(NOT found)
    message(FATAL_ERROR "no module objects under ${dir}")
  endif()
  list(APPEND objects ${found})
endforeach()

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${objects}
                OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read the objects")
endif()
string(REGEX MATCHALL "[^\n]*(xmm|ymm|zmm|%mm[0-7]|[ \t]cvt|mxcsr|movnti|fence|prefetch|clflush)[^\n]*" offending "${listing}")
if(offending)
  list(JOIN offending "\n" lines)
  message(FATAL_ERROR "instructions beyond the x87 unit:\n${lines}")
endif()
list(LENGTH objects count)
message(STATUS "x87 only: ${count} objects")
