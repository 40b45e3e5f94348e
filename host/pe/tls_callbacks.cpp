#include "host/pe/tls_callbacks.h"

#include <optional>
#include <string>

#include "host/pe/byte_reader.h"

namespace host {
namespace {

constexpr size_t kTlsDirectorySize = 24;

// An image laid out at its preferred base, whose addresses a TLS directory holds.
class AddressedImage {
 public:
  AddressedImage(std::span<const uint8_t> image, uint32_t base) : image_(image), base_(base) {}

  std::span<const uint8_t> bytes() const { return image_; }
  // The offset of `address` when it and the `size` bytes from it lie inside the image.
  std::optional<uint32_t> Offset(uint32_t address, uint32_t size) const {
    if (address < base_ || !FitsInside(address - base_, size, image_.size())) return std::nullopt;
    return address - base_;
  }
  // "0x10000000+0x6000"
  std::string Extent() const { return Hex(base_) + "+" + Hex(image_.size()); }
  Error Outside(const std::string& what, uint32_t address) const {
    return Error{what + " at " + Hex(address) + " lies outside the image (" + Extent() + ")"};
  }

 private:
  std::span<const uint8_t> image_;
  uint32_t base_;
};

// The loader copies the data from start to end into each thread's block
// and writes the thread's slot number at the index.
Status CheckDataAndIndex(const AddressedImage& image, std::span<const uint8_t> directory) {
  const uint32_t start = LoadU32(directory, 0), end = LoadU32(directory, 4), index = LoadU32(directory, 8);
  if ((start != 0 || end != 0) && (end < start || !image.Offset(start, end - start))) {
    return Error{"TLS directory: thread-local data from " + Hex(start) + " to " + Hex(end) +
                 " is not a range of the image (" + image.Extent() + ")"};
  }
  if (index != 0 && !image.Offset(index, 4)) return image.Outside("TLS directory: index", index);
  return Ok();
}

// The entries of the list at `list` up to its end of 0.
Result<std::vector<uint32_t>> ReadList(const AddressedImage& image, uint32_t list) {
  const std::optional<uint32_t> start = image.Offset(list, 4);
  if (!start) return image.Outside("TLS directory: callback list", list);
  std::vector<uint32_t> entries;
  for (uint64_t offset = *start;; offset += 4) {
    auto entry =
        Slice(image.bytes(), offset, 4, "TLS callback list from " + Hex(list) + " has no end; entry", "the image");
    if (!entry) return entry.error();
    const uint32_t value = LoadU32(*entry, 0);
    if (value == 0) return entries;
    entries.push_back(value);
  }
}

}  // namespace

Result<std::vector<uint32_t>> ReadTlsCallbacks(std::span<const uint8_t> image, DataDirectory directory,
                                               uint32_t preferred_base) {
  if (!directory.present()) return std::vector<uint32_t>{};
  const AddressedImage addressed(image, preferred_base);
  auto fields = Slice(image, directory.rva, kTlsDirectorySize, "TLS directory", "the image");
  if (!fields) return fields.error();
  if (auto status = CheckDataAndIndex(addressed, *fields); !status) return status.error();
  const uint32_t list = LoadU32(*fields, 12);
  if (list == 0) return std::vector<uint32_t>{};
  auto callbacks = ReadList(addressed, list);
  if (!callbacks) return callbacks.error();
  // Each callback's address becomes its offset; the list's end is found
  // first, so that a list without one is told as such.
  for (size_t i = 0; i < callbacks->size(); ++i) {
    const uint32_t address = (*callbacks)[i];
    const std::optional<uint32_t> offset = addressed.Offset(address, 1);
    if (!offset) return addressed.Outside("TLS callback " + std::to_string(i), address);
    (*callbacks)[i] = *offset;
  }
  return callbacks;
}

}  // namespace host
