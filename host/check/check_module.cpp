#include "host/check/check_module.h"

#include "host/check/rules.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"

namespace host {

namespace {

// Only bitmaps named by an integer identifier that ParseDib accepts enter the map; bitmaps with
// string names and unparsable ones are skipped, so CheckContext::Picture gives none for them.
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
  // The enum value of RecordPart indexes kFamilies, so this array's order must follow RecordPart's
  // order: linkage, import table, header, tree, failures.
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

Result<std::vector<Finding>> CheckModule(const std::filesystem::path& path, const BudgetLimits& limits) {
  auto file = ReadModuleFile(path);
  if (!file) return file.error();
  return CheckModule(*file, limits);
}

Result<std::vector<Finding>> CheckModule(const ModuleFile& file, const BudgetLimits& limits,
                                         const std::function<void(const Finding&)>& on_finding) {
  Findings findings(on_finding);
  auto module = ModuleUnderCheck::Load(file, limits, findings);
  if (!module) return module.error();
  WalkFindings walk_findings(findings);
  // The walk comes first because FindMouseAreaList reads it.
  CheckContext context{.module = *module, .walk = WalkRecords(module->records(), walk_findings)};
  context.pictures = ReadablePictures(module->image());
  context.mouse_areas = FindMouseAreaList(*module, context.walk);
  // The families run in this order. CheckTlsCallbacks and CheckEntryRoutines both report under
  // rule::kEntry, so the budget finding names the entry rules when either of them spends the
  // budget.
  static constexpr std::pair<std::string_view, void (*)(const CheckContext&, Findings&)> kRules[] = {
      {rule::kImage, CheckImage},           {rule::kExports, CheckExports},
      {rule::kLinkage, CheckLinkage},       {rule::kImportTable, CheckImportTable},
      {rule::kHeader, CheckHeader},         {rule::kTree, CheckTree},
      {rule::kFailures, CheckFailureLists}, {rule::kMouseAreas, CheckMouseAreas},
      {rule::kResources, CheckResources},   {rule::kEntry, CheckTlsCallbacks},
      {rule::kEntry, CheckEntryRoutines},   {rule::kLifecycle, CheckLifecycle},
      {rule::kCallbacks, CheckCallbacks},
  };
  for (const auto& [family, rules] : kRules) {
    rules(context, findings);
    // The budget is consulted only after a family returns, so the family that spends it still runs
    // to its end before the rest are skipped.
    if (module->budget().Spent()) {
      findings.Add(rule::kBudget, "the check",
                   module->budget().SpentText() + " in the " + std::string(family) +
                       " rules; the rules after them were not run");
      break;
    }
  }
  return findings.all();
}

}  // namespace host
