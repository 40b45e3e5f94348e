/*
 * PeImage::Parse runs the readers in a fixed order and keeps their results in private fields.
 * ParseHeaders comes first, and LayOutImage then builds the in-memory copy from the file and those
 * headers. Every later reader (relocations, exports, imports, resources, TLS callbacks) works on
 * that copy by RVA, not on the file, and the export, import and resource readers take file.size()
 * as their budget limit. The first error returns and yields no PeImage. The lookups scan the
 * parsed lists, and Map relocates a copy, so image_ stays as parsed.
 */
#include "host/pe/pe_image.h"

#include <algorithm>

#include "host/pe/byte_reader.h"
#include "host/pe/image_layout.h"
#include "host/pe/relocations.h"
#include "host/pe/tls_callbacks.h"

namespace host {
namespace {

// Sections keep their page protections only when the base is page-aligned.
constexpr uint32_t kBaseAlignment = 0x1000;

}  // namespace

Result<PeImage> PeImage::Parse(std::span<const uint8_t> file) {
  PeImage result;
  auto headers = ParseHeaders(file);
  if (!headers) return headers.error();
  result.headers_ = std::move(*headers);
  // Layout needs the parsed headers, and every reader after this line needs the laid-out image.
  auto image = LayOutImage(file, result.headers_);
  if (!image) return image.error();
  result.image_ = std::move(*image);

  const auto& directories = result.headers_.directories;
  auto sites = ReadRelocationSites(result.image_, directories[pe::kRelocationDirectory]);
  if (!sites) return sites.error();
  result.relocation_sites_ = std::move(*sites);
  auto exports = ReadExports(result.image_, directories[pe::kExportDirectory], file.size());
  if (!exports) return exports.error();
  result.exports_ = std::move(*exports);
  auto imports = ReadImports(result.image_, directories[pe::kImportDirectory], file.size());
  if (!imports) return imports.error();
  result.imports_ = std::move(*imports);
  auto resources = ReadResources(result.image_, directories[pe::kResourceDirectory], file.size());
  if (!resources) return resources.error();
  result.resources_ = std::move(*resources);
  // The TLS directory holds absolute addresses, so turning them into offsets requires the
  // preferred base.
  auto tls_callbacks = ReadTlsCallbacks(result.image_, directories[pe::kTlsDirectory], result.headers_.preferred_base);
  if (!tls_callbacks) return tls_callbacks.error();
  result.tls_callbacks_ = std::move(*tls_callbacks);
  return result;
}

Result<Export> PeImage::FindExport(std::string_view name) const {
  // The first export with that name in export order wins; later duplicates are never reached.
  const auto found =
      std::find_if(exports_.entries.begin(), exports_.entries.end(), [&](const Export& e) { return e.name == name; });
  if (found == exports_.entries.end()) return Error{"no export named \"" + std::string(name) + "\""};
  // A forwarded export is found but refused, because its code lies in another module.
  if (found->forwarder) {
    return Error{"export \"" + std::string(name) + "\" is forwarded to \"" + *found->forwarder + "\""};
  }
  return *found;
}

std::span<const uint8_t> PeImage::ResourceBytes(const Resource& resource) const {
  RequireInside(image_, resource.data_rva, resource.size);
  return std::span<const uint8_t>(image_).subspan(resource.data_rva, resource.size);
}

Result<std::span<const uint8_t>> PeImage::FindResource(const ResourceKey& type, const ResourceKey& name,
                                                       std::optional<uint32_t> language) const {
  const auto found = std::find_if(resources_.begin(), resources_.end(), [&](const Resource& r) {
    // An absent language matches every language, so the first resource in tree order with that
    // type and name is returned.
    return r.type == type && r.name == name && (!language || r.language == *language);
  });
  if (found == resources_.end()) {
    return Error{"no resource of type " + type.ToString() + " named " + name.ToString() +
                 (language ? " in language " + Hex(*language) : "")};
  }
  return ResourceBytes(*found);
}

Result<std::vector<uint8_t>> PeImage::Map(uint32_t base) const {
  // For example, 0x20000000 passes this check, while 0x20000800 leaves a remainder of 0x800 and is
  // refused.
  if (base % kBaseAlignment != 0) return Error{"base " + Hex(base) + " is not a multiple of the 4 KiB page"};
  // FitsInside requires base + size_of_image <= 2^32: base 0xFFFF0000 with 0x20000 bytes ends at
  // 0x100010000 and is refused.
  if (!FitsInside(base, headers_.size_of_image, uint64_t{1} << 32)) {
    return Error{"base " + Hex(base) + ": the image (" + Hex(headers_.size_of_image) +
                 " bytes) would run past the 32-bit address space"};
  }
  // Unsigned subtraction wraps, and so does the addition in ApplyRelocations, so a lower base
  // still works: preferred 0x10000000 and base 0x0FFF0000 give delta 0xFFFF0000, which moves
  // 0x10001234 to 0x0FFF1234.
  const uint32_t delta = base - headers_.preferred_base;
  // Stripped relocations matter only when the image must move; loading at the preferred base gives
  // delta 0 and passes.
  if (delta != 0 && (headers_.characteristics & pe::kFileRelocsStripped)) {
    return Error{"base " + Hex(base) +
                 ": the file's relocations are stripped, so it loads only at its preferred base " +
                 Hex(headers_.preferred_base)};
  }
  // Relocating a copy keeps image_ at preferred-base values, so Map can be called again with
  // another base.
  std::vector<uint8_t> mapped = image_;
  ApplyRelocations(mapped, relocation_sites_, delta);
  return mapped;
}

}  // namespace host
