/*
 * Loads a gauge module into a fresh emulator. It parses the PE file, checks the base and lays out
 * the image there, creates the emulator and the panel service table, and maps the image page by
 * page with each section's access. It then finds the Linkage and ImportTable exports and, if
 * asked, binds the service table into ImportTable. Load(span) does the work; the ModuleFile and
 * path overloads read the file and put its name before any error. The order inside Load matters:
 * PanelServices holds a reference to the emulator the host now owns, and Bind needs the import
 * table address that FindExports records.
 */
#include "host/module/module_host.h"

#include <algorithm>
#include <vector>

#include "framework/linkage.h"
#include "host/common.h"

namespace host {

namespace {

constexpr uint32_t kPageSize = 0x1000;

// Both rely on a power-of-two page size: PageDown(0x1234) is 0x1000 and PageUp(0x1001) is 0x2000.
// PageUp works in 64 bits so that rounding up near 4 GiB cannot wrap.
uint32_t PageDown(uint32_t value) { return value & ~(kPageSize - 1); }
uint64_t PageUp(uint64_t value) { return (value + kPageSize - 1) & ~uint64_t{kPageSize - 1}; }

}  // namespace

ModuleHost::ModuleHost(PeImage image, uint32_t base, std::unique_ptr<Emulator> emulator)
    : image_(std::move(image)), base_(base), emulator_(std::move(emulator)) {}

Result<std::unique_ptr<ModuleHost>> ModuleHost::Load(const ModuleFile& file, LoadOptions options) {
  auto host = Load(file.bytes, options);
  // Only the message changes: the file's name, a colon, then the parse or layout error.
  if (!host) return Error{file.name + ": " + host.error().message};
  return host;
}

Result<std::unique_ptr<ModuleHost>> ModuleHost::LoadFile(const std::filesystem::path& path, LoadOptions options) {
  auto file = ReadModuleFile(path);
  if (!file) return file.error();
  return Load(*file, options);
}

Result<std::unique_ptr<ModuleHost>> ModuleHost::Load(std::span<const uint8_t> file, LoadOptions options) {
  auto image = PeImage::Parse(file);
  if (!image) return image.error();
  // A base given in the options overrides the preferred one. end is 64-bit so that base plus the
  // image size cannot wrap past 4 GiB.
  const uint32_t base = options.base.value_or(image->preferred_base());
  const uint64_t end = uint64_t{base} + image->size_of_image();
  // The module may not lie over the emulator's own regions.
  if (base % kPageSize != 0 || end > kTrapBase || OverlapsHostMemory(base, end)) {
    return Error{"cannot lay out the image at " + HexWord(base) +
                 ": the base must be page-aligned and the image must "
                 "stay clear of the stack and the host's memory"};
  }
  // The image is first laid out as bytes for this base, relocations applied; MapImage later copies
  // those bytes into emulator memory.
  auto laid_out = image->Map(base);
  if (!laid_out) return laid_out.error();
  auto emulator = Emulator::Create();
  if (!emulator) return emulator.error();

  (*emulator)->ShowAddressesAt(base, static_cast<uint32_t>(end), image->preferred_base());
  auto services = PanelServices::Create(**emulator);
  if (!services) return services.error();
  // The constructor is private, so the object is built with new rather than make_unique.
  std::unique_ptr<ModuleHost> host(new ModuleHost(std::move(*image), base, std::move(*emulator)));
  // Moving the emulator's unique_ptr does not move the Emulator itself, so the reference
  // PanelServices holds stays valid.
  host->services_ = std::move(*services);
  if (auto status = host->MapImage(*laid_out); !status) return status.error();
  if (auto status = host->FindExports(); !status) return status.error();
  // Without binding, the ImportTable word keeps what the file stored until Bind is called.
  if (options.bind) {
    if (auto status = host->Bind(host->services_->table_address()); !status) return status.error();
  }
  return host;
}

// Maps the image in runs of pages of one access each: each section's pages
// as its characteristics ask, the headers and any gap read-only. Each run is
// mapped with its access from the start: changing the access of part of one
// mapping makes the emulator split it, copying the whole image each time.
Status ModuleHost::MapImage(std::span<const uint8_t> laid_out) {
  // access has one entry for every page of the laid-out image; pages that no section claims stay
  // read-only.
  const uint64_t pages = PageUp(laid_out.size()) / kPageSize;
  std::vector<Protection> access(pages, Protection{.read = true});
  for (const Section& section : image_.sections()) {
    const uint64_t first = section.virtual_address / kPageSize;
    // A section's pages are clamped to the image so that its range cannot index past access. Where
    // two sections share a page, the later section's access wins.
    const uint64_t end = std::min(PageUp(uint64_t{section.virtual_address} + section.MappedSize()) / kPageSize, pages);
    const Protection protection = {
        .read = section.readable(), .write = section.writable(), .execute = section.executable()};
    for (uint64_t page = first; page < end; ++page) access[page] = protection;
  }
  for (uint64_t first = 0, end = 0; first < pages; first = end) {
    // Extends the run while the next page has the same access: pages read, read, read+execute give
    // two runs, of 2 pages and 1.
    for (end = first + 1; end < pages && access[end] == access[first];) ++end;
    const auto address = static_cast<uint32_t>(base_ + first * kPageSize);
    const auto size = static_cast<uint32_t>((end - first) * kPageSize);
    if (auto status = emulator_->Map(address, size, access[first], "the module's headers"); !status) return status;
  }
  // One write of the whole image, made only after every run is mapped.
  if (auto status = emulator_->Write(base_, laid_out); !status) return status;
  // Each run was first labelled as headers; here each section's page-rounded span is named after
  // the section.
  for (const Section& section : image_.sections()) {
    const uint32_t begin = PageDown(base_ + section.virtual_address);
    const uint64_t end = PageUp(uint64_t{base_} + section.virtual_address + section.MappedSize());
    if (end > begin) emulator_->Name(begin, static_cast<uint32_t>(end - begin), "the module's " + section.name);
  }
  return Ok();
}

Status ModuleHost::FindExports() {
  for (const Export& entry : image_.exports()) {
    // Zero stands for not found; a later export of the same name replaces an earlier one.
    if (entry.name == "Linkage") linkage_address_ = base_ + entry.rva;
    if (entry.name == "ImportTable") import_table_address_ = base_ + entry.rva;
  }
  if (!linkage_address_ || !import_table_address_) {
    // The message names only the exports that are missing.
    return Error{std::string("the module does not export ") + (!linkage_address_ && !import_table_address_
                                                                   ? "Linkage and ImportTable"
                                                               : !linkage_address_ ? "Linkage"
                                                                                   : "ImportTable")};
  }
  return Ok();
}

// An image with no entry point RVA gives 0 rather than the base.
uint32_t ModuleHost::entry_point() const { return image_.entry_point_rva() ? base_ + image_.entry_point_rva() : 0; }

Status ModuleHost::Bind(uint32_t table_address) {
  // Only the import_ptr field is written; the rest of the entry stays as the module stored it.
  return emulator_->WriteWord(import_table_address_ + offsetof(ImportEntry, import_ptr), table_address);
}

}  // namespace host
