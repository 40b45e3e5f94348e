// libFuzzer entry: any bytes as a module file, read but never run. The
// parser and the resource readers alone, with no emulator, so that it runs
// tens of thousands of inputs a second. Whatever the file holds, the host
// must answer with a value or an error that says what is wrong, never a
// crash, a hang or a read outside its buffers.
#include <cstddef>
#include <cstdint>

#include "fuzz/pe_file_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const host::Error& problem : host::ReadModuleImage({data, size})) {
    if (problem.message.empty()) __builtin_trap();
  }
  return 0;
}
