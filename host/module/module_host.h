// A gauge module loaded into the emulator the way the simulator host loads
// it: the image laid out at a base with its relocations applied and its
// sections protected, the panel services in host memory, and the module
// bound by its two exports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/emu/emulator.h"
#include "host/model/module_file.h"
#include "host/panel/panel_services.h"
#include "host/pe/pe_image.h"

namespace host {

struct LoadOptions {
  // Where to lay out the image; the file's preferred base when not given.
  std::optional<uint32_t> base;
  // Whether to hand the module the panel service table at once. A host must
  // do so before any lifecycle routine; tests may want to see the module
  // before it.
  bool bind = true;
};

class ModuleHost {
 public:
  static Result<std::unique_ptr<ModuleHost>> Load(std::span<const uint8_t> file, LoadOptions options = {});
  // Errors begin with the file's name.
  static Result<std::unique_ptr<ModuleHost>> Load(const ModuleFile& file, LoadOptions options = {});
  static Result<std::unique_ptr<ModuleHost>> LoadFile(const std::filesystem::path& path, LoadOptions options = {});

  const PeImage& image() const { return image_; }
  uint32_t base() const { return base_; }
  uint32_t image_end() const { return base_ + image_.size_of_image(); }
  Emulator& emulator() { return *emulator_; }
  const Emulator& emulator() const { return *emulator_; }
  PanelServices& services() { return *services_; }

  uint32_t linkage_address() const { return linkage_address_; }
  uint32_t import_table_address() const { return import_table_address_; }
  uint32_t entry_point() const;

  // Writes the address of a panel service table into ImportTable entry 0.
  Status Bind(uint32_t table_address);

  // An address as messages show it: at the module's preferred base, where
  // the file places it, wherever the module is laid out now.
  std::string AddressText(uint32_t address) const { return emulator_->AddressText(address); }

 private:
  ModuleHost(PeImage image, uint32_t base, std::unique_ptr<Emulator> emulator);
  Status MapImage(std::span<const uint8_t> laid_out);
  Status FindExports();

  PeImage image_;
  uint32_t base_;
  std::unique_ptr<Emulator> emulator_;
  std::unique_ptr<PanelServices> services_;
  uint32_t linkage_address_ = 0;
  uint32_t import_table_address_ = 0;
};

}  // namespace host
