// libFuzzer entry: any bytes as a module file. Whatever the file holds, the
// host must answer with a value or an error that says what is wrong, never a
// crash, a hang or a read outside its buffers (the sanitizers watch for the
// last).
#include <cstddef>
#include <cstdint>

#include "fuzz/module_file_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const host::Error& problem : host::ReadWholeModule({data, size})) {
    if (problem.message.empty()) __builtin_trap();
  }
  return 0;
}
