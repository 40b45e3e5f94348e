// Resources: a bitmap for every resource_id an element names, each in the
// one form the host reads (a bottom-up, uncompressed 8-bit picture with a
// 40-byte header and a full 256-entry colour table, its sizes agreeing);
// bitmaps and one version block and nothing else; every resource in the
// language 0x0409.
#include <map>
#include <string>

#include "host/check/rules.h"
#include "host/common.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "host/pe/version_info.h"

namespace host {

namespace {

// Every resource, the version block included, must carry this language; CheckResources compares it
// with each resource's language field.
constexpr uint32_t kLanguage = 0x0409;
// The version block must be named by the integer identifier 1; a string name or any other number
// gets a finding in CheckVersionBlock.
constexpr uint32_t kVersionResourceId = 1;
constexpr size_t kPaletteEntries = 256;

// The subject names type, name and language together, so two resources that differ only in
// language are still told apart in findings.
std::string ResourceName(const Resource& resource) {
  return "resource " + resource.type.ToString() + "/" + resource.name.ToString() + "/" + Hex(resource.language);
}

// The resource ids the elements name, each with the first element to name it.
std::map<uint32_t, std::string> NamedPictures(const ModuleUnderCheck& module, const GaugeWalk& walk) {
  // Keyed by id, so each bitmap is checked once however many elements name it. emplace keeps the
  // first entry, so the root is credited before any moving element, and moving elements count in
  // list order: if two needles both name 0x1001, the finding names the first.
  std::map<uint32_t, std::string> named;
  if (walk.root)
    named.emplace(walk.root->header.resource_id, std::string(kRootName) + " at " + module.At(walk.root_address));
  for (const ListedElement& listed : walk.moving) {
    named.emplace(listed.element.header().resource_id, ElementText(module.records(), listed));
  }
  return named;
}

// Each form fault is a separate finding and none stops the others, so one bitmap can get up to
// four.
void CheckBitmapForm(const Dib& bitmap, const std::string& subject, Findings& findings) {
  const DibHeader& header = bitmap.header();
  // A negative height means the rows are stored top-down.
  if (header.height < 0) {
    findings.Add(rule::kResources, subject,
                 "height is " + std::to_string(header.height) +
                     ": rows stored top-down, expected bottom-up (a positive height)");
  }
  // The product is widened to 64 bits so that a large stride times height cannot wrap. For
  // example, a stride of 304 and a height of 302 expect an image_size of 91808.
  const uint64_t pixel_bytes = uint64_t{bitmap.stride()} * bitmap.height();
  if (header.image_size != pixel_bytes) {
    findings.Add(rule::kResources, subject,
                 "image_size is " + std::to_string(header.image_size) + ", expected the stride times the height, " +
                     std::to_string(pixel_bytes));
  }
  if (bitmap.palette().size() != kPaletteEntries) {
    findings.Add(rule::kResources, subject,
                 "colour table has " + std::to_string(bitmap.palette().size()) + " entries, expected " +
                     std::to_string(kPaletteEntries));
  }
  // Only the first colour entry with a nonzero fourth byte is reported. The break keeps a bad
  // table from producing up to 256 findings.
  for (size_t i = 0; i < bitmap.palette().size(); ++i) {
    if (bitmap.palette()[i].reserved == 0) continue;
    findings.Add(rule::kResources, subject,
                 "colour table entry " + std::to_string(i) + " has fourth byte " +
                     std::to_string(bitmap.palette()[i].reserved) + ", expected 0");
    break;
  }
}

// A missing resource or one ParseDib rejects gets one finding and ends the check. The form rules
// run only on a bitmap that parsed.
void CheckNamedBitmap(const PeImage& image, uint32_t id, const std::string& named_by, Findings& findings) {
  const std::string subject = "bitmap " + Hex(id) + " (named by " + named_by + ")";
  auto bytes = image.FindResource(pe::kResourceTypeBitmap, id);
  if (!bytes) {
    findings.Add(rule::kResources, subject, "the module holds no bitmap resource of that identifier");
    return;
  }
  auto bitmap = ParseDib(*bytes);
  if (!bitmap) {
    findings.Add(rule::kResources, subject, bitmap.error().message);
    return;
  }
  CheckBitmapForm(*bitmap, subject, findings);
}

void CheckVersionBlock(const PeImage& image, const std::vector<const Resource*>& blocks, Findings& findings) {
  // The count is reported, and then the first block is still checked, so a duplicate block does
  // not hide faults in the first one. With no block at all, only the count finding is added.
  if (blocks.size() != 1) {
    findings.Add(rule::kResources, "version block",
                 std::to_string(blocks.size()) + " version resources, expected exactly one");
  }
  if (blocks.empty()) return;
  const Resource& block = *blocks.front();
  if (block.name != ResourceKey(kVersionResourceId)) {
    findings.Add(rule::kResources, ResourceName(block),
                 "a version resource named " + block.name.ToString() + ", expected the identifier 1");
  }
  // Only a parse failure matters here; a parsed version block is not inspected further.
  if (auto version = ParseVersionInfo(image.ResourceBytes(block)); !version) {
    findings.Add(rule::kResources, ResourceName(block), version.error().message);
  }
}

}  // namespace

// Named bitmaps are checked first. After that, every resource in the image is visited. The type
// rule and the language rule are independent, so a stray resource in the wrong language gets two
// findings.
void CheckResources(const CheckContext& context, Findings& findings) {
  const PeImage& image = context.module.image();
  for (const auto& [id, named_by] : NamedPictures(context.module, context.walk))
    CheckNamedBitmap(image, id, named_by, findings);
  std::vector<const Resource*> version_blocks;
  for (const Resource& resource : image.resources()) {
    // Version resources are set aside for CheckVersionBlock rather than flagged as a foreign type.
    if (resource.type == ResourceKey(pe::kResourceTypeVersion)) {
      version_blocks.push_back(&resource);
    } else if (resource.type != ResourceKey(pe::kResourceTypeBitmap)) {
      findings.Add(rule::kResources, ResourceName(resource),
                   "a module holds only bitmaps (type 0x2) and its version block (type 0x10)");
    }
    if (resource.language != kLanguage) {
      findings.Add(rule::kResources, ResourceName(resource),
                   "language is " + Hex(resource.language) + ", expected " + Hex(kLanguage));
    }
  }
  CheckVersionBlock(image, version_blocks, findings);
}

}  // namespace host
