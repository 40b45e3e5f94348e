// libFuzzer entry: any bytes as a module file. Whatever the file holds, the
// host must answer with a value or an error, never a crash, a hang or a read
// outside its buffers (the sanitizers watch for the last).
#include <cstddef>
#include <cstdint>

#include "fuzz/module_file_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)host::ReadWholeModule({data, size});
  return 0;
}
