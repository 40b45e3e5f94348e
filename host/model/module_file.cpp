/*
 * Reads a module file whole, bounded in size, and pairs its bytes with the path that messages
 * show.
 */
#include "host/model/module_file.h"

#include "support/file_read.h"

namespace host {

Result<ModuleFile> ReadModuleFile(const std::filesystem::path& path) {
  auto bytes = support::ReadRegularFile(path, kMaxModuleFileSize);
  if (!bytes) return bytes.error();
  return ModuleFile{path.string(), std::move(*bytes)};
}

}  // namespace host
