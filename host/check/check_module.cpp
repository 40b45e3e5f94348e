#include "host/check/check_module.h"

#include "host/check/rules.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"

namespace host {

namespace {

std::map<uint32_t, PictureSize> ReadablePictures(const PeImage& image) {
  std::map<uint32_t, PictureSize> pictures;
  for (const Resource& resource : image.resources()) {
    if (resource.type != ResourceKey(pe::kResourceTypeBitmap) || resource.name.is_name()) continue;
    auto bitmap = ParseDib(image.ResourceBytes(resource));
    if (!bitmap) continue;
    pictures.emplace(resource.name.id(),
                     PictureSize{static_cast<int32_t>(bitmap->width()), static_cast<int32_t>(bitmap->height())});
  }
  return pictures;
}

// The walk's faults as findings, each under the rule family of its record.
class WalkFindings : public RecordSink {
 public:
  explicit WalkFindings(Findings& findings) : findings_(findings) {}
  bool Report(RecordPart part, std::string text) override {
    static constexpr std::string_view kFamilies[] = {rule::kLinkage, rule::kImportTable, rule::kHeader, rule::kTree,
                                                     rule::kFailures};
    findings_.Add(kFamilies[static_cast<size_t>(part)], text);
    return true;
  }

 private:
  Findings& findings_;
};

}  // namespace

Result<std::vector<Finding>> CheckModule(const std::filesystem::path& path) {
  auto file = ReadModuleFile(path);
  if (!file) return file.error();
  return CheckModule(*file);
}

Result<std::vector<Finding>> CheckModule(const ModuleFile& file) {
  Findings findings;
  auto module = ModuleUnderCheck::Load(file, findings);
  if (!module) return module.error();
  WalkFindings walk_findings(findings);
  CheckContext context{.module = *module, .walk = WalkRecords(module->records(), walk_findings)};
  context.pictures = ReadablePictures(module->image());
  context.mouse_areas = FindMouseAreaList(*module, context.walk);
  for (auto rules :
       {CheckImage, CheckExports, CheckLinkage, CheckImportTable, CheckHeader, CheckTree, CheckFailureLists,
        CheckMouseAreas, CheckResources, CheckEntryRoutines, CheckLifecycle, CheckCallbacks}) {
    rules(context, findings);
  }
  return findings.all();
}

}  // namespace host
