/*
 * Checks a PE file's sections against the file and the image, then copies the file into a zeroed
 * buffer the size of the image. LayOutImage runs CheckVirtualRange and the raw-data check on every
 * section in table order, then CheckZeroFill, and allocates only after all of them pass. The
 * copies can therefore rely on every range being inside both the file and the image.
 */
#include "host/pe/image_layout.h"

#include <algorithm>
#include <string>

#include "host/pe/byte_reader.h"

namespace host {
namespace {

std::string Label(const std::vector<Section>& sections, size_t index) {
  return "section " + std::to_string(index) + " (" + sections[index].name + ")";
}

std::string VirtualRange(const Section& section) {
  return "virtual range " + Hex(section.virtual_address) + "+" + Hex(section.MappedSize());
}

// Ranges are half-open, and a section that maps nothing overlaps nothing. A section at
// 0x1000+0x800 ends at 0x1800, so one starting at 0x1800 does not overlap it.
bool Overlap(const Section& a, const Section& b) {
  const uint64_t a_end = uint64_t{a.virtual_address} + a.MappedSize();
  const uint64_t b_end = uint64_t{b.virtual_address} + b.MappedSize();
  return a.MappedSize() != 0 && b.MappedSize() != 0 && a.virtual_address < b_end && b.virtual_address < a_end;
}

Status CheckVirtualRange(const PeHeaders& headers, size_t index) {
  const Section& section = headers.sections[index];
  // A section that maps nothing is skipped by every check here; Overlap ignores it as well.
  if (section.MappedSize() == 0) return Ok();
  if (!FitsInside(section.virtual_address, section.MappedSize(), headers.size_of_image)) {
    return Error{Label(headers.sections, index) + ": " + VirtualRange(section) + " runs past the end of the image (" +
                 Hex(headers.size_of_image) + " bytes)"};
  }
  if (section.virtual_address < headers.size_of_headers) {
    return Error{Label(headers.sections, index) + ": " + VirtualRange(section) + " overlaps the headers (" +
                 Hex(headers.size_of_headers) + " bytes)"};
  }
  // Each section is compared only with the ones before it, so as the caller walks the table every
  // pair is checked once.
  for (size_t other = 0; other < index; ++other) {
    if (Overlap(section, headers.sections[other])) {
      return Error{Label(headers.sections, index) + ": " + VirtualRange(section) + " overlaps " +
                   Label(headers.sections, other) + " " + VirtualRange(headers.sections[other])};
    }
  }
  return Ok();
}

// Run after the section checks, which keep the filled bytes within the image.
Status CheckZeroFill(const PeHeaders& headers) {
  uint64_t filled = headers.size_of_headers;
  for (const Section& section : headers.sections) filled += std::min(section.raw_size, section.MappedSize());
  // With an image of 0x5000 bytes, headers of 0x400 and one section with raw size 0x1000 and
  // mapped size 0x2000, filled is 0x1400 and zero_fill is 0x3c00.
  const uint64_t zero_fill = headers.size_of_image - filled;
  if (zero_fill > kMaxZeroFill) {
    return Error{"SizeOfImage " + Hex(headers.size_of_image) + " leaves " + Hex(zero_fill) +
                 " bytes that the file does not fill; this loader accepts at most " + Hex(kMaxZeroFill)};
  }
  return Ok();
}

}  // namespace

Result<std::vector<uint8_t>> LayOutImage(std::span<const uint8_t> file, const PeHeaders& headers) {
  for (size_t i = 0; i < headers.sections.size(); ++i) {
    if (auto status = CheckVirtualRange(headers, i); !status) return status.error();
    const Section& section = headers.sections[i];
    if (section.raw_size == 0) continue;
    auto raw = Slice(file, section.raw_offset, section.raw_size, Label(headers.sections, i) + ": raw data", "the file");
    if (!raw) return raw.error();
  }
  if (auto status = CheckZeroFill(headers); !status) return status.error();

  std::vector<uint8_t> image(headers.size_of_image);
  std::copy_n(file.begin(), headers.size_of_headers, image.begin());
  for (const Section& section : headers.sections) {
    // Raw data beyond the mapped size is dropped, and mapped bytes beyond the raw data stay zero.
    const uint32_t copied = std::min(section.raw_size, section.MappedSize());
    std::copy_n(file.begin() + section.raw_offset, copied, image.begin() + section.virtual_address);
  }
  return image;
}

}  // namespace host
