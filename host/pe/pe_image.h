// A 32-bit Windows DLL as the emulated host loads it.
//
//   auto image = PeImage::Parse(file_bytes);
//   if (!image) report(image.error().message);
//   auto memory = image->Map(0x20000000);            // relocated copy
//   auto linkage = image->FindExport("Linkage");      // RVA of the record
//   auto dial = image->FindResource(pe::kResourceTypeBitmap, 0x1000, 0x0409);
//
// Parse checks the whole file once (headers, section layout, relocations,
// exports, imports, resources, TLS callbacks) so that a hostile file is refused with one
// clear message, and every accessor afterwards works on checked data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/common.h"
#include "host/pe/exports.h"
#include "host/pe/headers.h"
#include "host/pe/imports.h"
#include "host/pe/resources.h"

namespace host {

class PeImage {
 public:
  // Reads and checks an i386 PE32 DLL. The PeImage keeps its own copy of the
  // image, laid out as in memory at its preferred base, so `file` may go
  // away afterwards.
  static Result<PeImage> Parse(std::span<const uint8_t> file);

  uint32_t preferred_base() const { return headers_.preferred_base; }
  uint32_t size_of_image() const { return headers_.size_of_image; }
  uint32_t entry_point_rva() const { return headers_.entry_point_rva; }  // 0: no entry routine
  const std::vector<Section>& sections() const { return headers_.sections; }
  const std::vector<Export>& exports() const { return exports_.entries; }
  const ExportDirectory& export_directory() const { return exports_; }
  const PeHeaders& headers() const { return headers_; }
  const std::vector<ImportedModule>& imports() const { return imports_; }
  const std::vector<Resource>& resources() const { return resources_; }
  // Offsets into the image of the routines that the Windows loader runs as
  // it loads the module, before its entry routine; this host never runs them.
  const std::vector<uint32_t>& tls_callbacks() const { return tls_callbacks_; }
  // Addresses (RVAs) of the 32-bit fields that Map adjusts, in file order.
  const std::vector<uint32_t>& relocation_sites() const { return relocation_sites_; }

  // The export of that name; an error when there is none or when it is
  // forwarded to another module.
  Result<Export> FindExport(std::string_view name) const;

  // The bytes of a resource of this image's resources().
  std::span<const uint8_t> ResourceBytes(const Resource& resource) const;
  // The bytes of the first resource with that type and name, and that
  // language when one is given; an error naming all three when there is none.
  Result<std::span<const uint8_t>> FindResource(const ResourceKey& type, const ResourceKey& name,
                                                std::optional<uint32_t> language = std::nullopt) const;

  // The image as loaded at `base`: SizeOfImage bytes with the headers and
  // sections in place, zero elsewhere, and every relocation site moved by
  // base - preferred_base(). `base` must be a multiple of the 4 KiB page
  // and the image must end below 4 GiB; a file whose
  // relocations were stripped loads only at its preferred base.
  Result<std::vector<uint8_t>> Map(uint32_t base) const;

 private:
  PeImage() = default;

  PeHeaders headers_;
  std::vector<uint8_t> image_;
  std::vector<uint32_t> relocation_sites_;
  ExportDirectory exports_;
  std::vector<ImportedModule> imports_;
  std::vector<Resource> resources_;
  std::vector<uint32_t> tls_callbacks_;
};

}  // namespace host
