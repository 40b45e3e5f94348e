/*
 * Reads a module file without running it: parse it, then parse every bitmap and version resource,
 * then lay the image out at a base other than its preferred one. Only a failed parse stops the
 * reading; each later refusal is appended to the list and the next step still runs.
 */
#include "fuzz/pe_file_pipeline.h"

#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "host/pe/version_info.h"

namespace host {
namespace {

// Two page-aligned bases, so that one of them is not the image's preferred
// base and every relocation is applied.
constexpr uint32_t kLoadBase = 0x20000000;
constexpr uint32_t kOtherLoadBase = 0x30000000;

void ReadResources(const PeImage& image, std::vector<Error>& problems) {
  for (const Resource& resource : image.resources()) {
    const std::span<const uint8_t> bytes = image.ResourceBytes(resource);
    if (resource.type == ResourceKey(pe::kResourceTypeBitmap)) {
      if (auto dib = ParseDib(bytes); !dib) problems.push_back(dib.error());
    } else if (resource.type == ResourceKey(pe::kResourceTypeVersion)) {
      if (auto version = ParseVersionInfo(bytes); !version) problems.push_back(version.error());
    }
  }
}

}  // namespace

void ReadImageContents(const PeImage& image, std::vector<Error>& problems) {
  ReadResources(image, problems);
  // An image preferring 0x20000000 is mapped at 0x30000000; any other preference, 0x30000000
  // included, is mapped at 0x20000000.
  const uint32_t base = image.preferred_base() == kLoadBase ? kOtherLoadBase : kLoadBase;
  if (auto mapped = image.Map(base); !mapped) problems.push_back(mapped.error());
}

std::vector<Error> ReadModuleImage(std::span<const uint8_t> file) {
  auto image = PeImage::Parse(file);
  if (!image) return {image.error()};
  std::vector<Error> problems;
  ReadImageContents(*image, problems);
  return problems;
}

}  // namespace host
