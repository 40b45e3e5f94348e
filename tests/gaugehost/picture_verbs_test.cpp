// gaugehost render and panel, run in-process: the pictures they write, and
// one line with exit status 2, and no picture, for every kind of bad input.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "support/cairo_handles.h"
#include "tests/file_bytes.h"
#include "tests/gaugehost/tool_run.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/render/gauge_under_test.h"
#include "tools/gaugehost/gauge_picture.h"

namespace gaugehost {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// The arguments as a test builds them, from names and paths.
ToolRun RunGaugehost(const std::vector<std::string>& arguments) {
  // Tool takes string views; they point into arguments, which outlives the call.
  return Tool(std::vector<std::string_view>(arguments.begin(), arguments.end()));
}

using test_files::ReadBytes;
using test_files::WriteBytes;

// The picture in a PNG file; null when the file is not one.
support::Surface ReadPng(const fs::path& path) {
  // Cairo returns an error surface rather than null for a file it cannot read, so the status
  // decides.
  support::Surface picture(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return picture;
}

int Width(const support::Surface& picture) { return cairo_image_surface_get_width(picture.get()); }
int Height(const support::Surface& picture) { return cairo_image_surface_get_height(picture.get()); }

std::string Module(const std::string& name) { return gauge_tests::ModulePath(name); }

class PictureVerbs : public testing::Test {
 protected:
  // Both paths are fixed for the whole process, built from its id.
  const fs::path folder = fs::temp_directory_path() / ("picture_verbs_" + std::to_string(getpid()));
  const fs::path out = folder / "out.png";

  void SetUp() override {
    // Clears anything left by an earlier run that had the same process id.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The files the folder holds, so a test can see nothing was left behind.
  std::vector<fs::path> Files() const {
    // Names only, sorted, so two listings compare equal whatever order the directory gives.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  ToolRun Render(std::vector<std::string> extra) const {
    // extra goes after the output option, so tests add --set, --scale or --ticks.
    std::vector<std::string> arguments = {"render", Module("engtemp"), "-o", out.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunGaugehost(arguments);
  }

  ToolRun PanelOfTwo(std::vector<std::string> extra) const {
    std::vector<std::string> arguments = {"panel", Module("engtemp"), Module("compass"), "-o", out.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunGaugehost(arguments);
  }
};

TEST_F(PictureVerbs, RenderWritesThePictureAtItsScale) {
  // engtemp's picture is 302 pixels square at scale 1 and scales linearly: 2 gives 604, 0.5 gives
  // 151.
  for (const auto& [scale, size] : std::vector<std::pair<std::string, int>>{{"1", 302}, {"2", 604}, {"0.5", 151}}) {
    const ToolRun run = Render({"--set", "181=420", "--scale", scale});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // A good run prints nothing on either stream.
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, IsEmpty());
    const auto png = ReadPng(out);
    ASSERT_TRUE(png) << "not a PNG";
    EXPECT_EQ(Width(png), size);
    EXPECT_EQ(Height(png), size);
  }
}

TEST_F(PictureVerbs, RenderIsTheSameBytesEveryTime) {
  ASSERT_EQ(Render({"--set", "181=250"}).status, kExitOk);
  const auto first = ReadBytes(out);
  ASSERT_EQ(Render({"--set", "181=250"}).status, kExitOk);
  // Byte equality needs the whole run, PNG encoding included, to be deterministic.
  EXPECT_EQ(ReadBytes(out), first);
}

// With no tick the needle stands on its scale's first point, where it
// settles for a reading of 0; a few ticks turn it part of the way.
TEST_F(PictureVerbs, TicksTurnTheNeedleStepByStep) {
  ASSERT_EQ(Render({"--set", "181=0"}).status, kExitOk);
  const auto at_zero = ReadBytes(out);
  // Zero ticks with a reading of 600 must match reading 0 fully settled.
  ASSERT_EQ(Render({"--set", "181=600", "--ticks", "0"}).status, kExitOk);
  EXPECT_EQ(ReadBytes(out), at_zero);
  ASSERT_EQ(Render({"--set", "181=600", "--ticks", "3"}).status, kExitOk);
  const auto part_way = ReadBytes(out);
  ASSERT_EQ(Render({"--set", "181=600"}).status, kExitOk);
  const auto settled = ReadBytes(out);
  // Three ticks must differ from both the start and the settled picture, so the needle moves step
  // by step.
  EXPECT_NE(part_way, at_zero);
  EXPECT_NE(part_way, settled);
  // 1000 ticks reach the same picture as the default settling.
  ASSERT_EQ(Render({"--set", "181=600", "--ticks", "1000"}).status, kExitOk);
  EXPECT_EQ(ReadBytes(out), settled);
}

// Readings in every form strtod reads, and tokens in hex, show what the
// same reading in plain decimal shows; the callback takes a NaN to 0 and
// anything above 600, infinity too, to 600.
TEST_F(PictureVerbs, ReadsTokensAndReadingsInEveryForm) {
  // 0xB5 and 0XB5 are 181 with either case of prefix; 3e2 and the hex float 0x1.2cp8 (1.171875 ×
  // 256) are both 300; -0 shows as 0.
  const std::vector<std::pair<std::string, std::string>> same = {
      {"0xB5=300", "181=300"}, {"0XB5=3e2", "181=300"}, {"181=0x1.2cp8", "181=300"}, {"181=nan", "181=0"},
      {"181=-0", "181=0"},     {"181=inf", "181=600"},  {"181=1e999", "181=600"},    {"181=-inf", "181=0"},
  };
  for (const auto& [form, plain] : same) {
    const ToolRun run = Render({"--set", form});
    ASSERT_EQ(run.status, kExitOk) << form << ": " << run.err;
    const auto shown = ReadBytes(out);
    ASSERT_EQ(Render({"--set", plain}).status, kExitOk);
    EXPECT_EQ(shown, ReadBytes(out)) << form << " shows other than " << plain;
  }
  ASSERT_EQ(Render({"--set", "181=300"}).status, kExitOk);
  const auto mid_scale = ReadBytes(out);
  ASSERT_EQ(Render({"--set", "181=0"}).status, kExitOk);
  // The two plain readings must differ, or every equality above would hold trivially.
  EXPECT_NE(ReadBytes(out), mid_scale);
}

// Light lettering on the panel's grey below the gauges, under the first
// gauge and under the last, which are about as wide as each other.
TEST_F(PictureVerbs, PanelLaysTheGaugesOutSideBySideWithTheirNames) {
  const ToolRun run = PanelOfTwo({"--set", "83=90"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const auto panel = ReadPng(out);
  ASSERT_TRUE(panel);
  // Wider than both dials side by side (302 and 115 pixels at scale 1), and at least 16 pixels
  // taller than the 302-pixel row for lettering.
  EXPECT_GT(Width(panel), 302 + 115);
  ASSERT_GT(Height(panel), 302 + 16);
  bool lettered_left = false, lettered_right = false;
  // Scans only the rows below the 302-pixel dials, taking a pixel with green of 160 or more as
  // lettering.
  for (int y = 302; y < Height(panel); ++y) {
    for (int x = 0; x < Width(panel); ++x) {
      if (render_tests::PixelAt(panel.get(), x, y).green < 160) continue;
      // A pixel exactly on the middle column counts for neither side.
      lettered_left |= x < Width(panel) / 2;
      lettered_right |= x > Width(panel) / 2;
    }
  }
  EXPECT_TRUE(lettered_left && lettered_right);
  // A panel too must be byte-for-byte repeatable.
  const auto first = ReadBytes(out);
  ASSERT_EQ(PanelOfTwo({"--set", "83=90"}).status, kExitOk);
  EXPECT_EQ(ReadBytes(out), first);
  ASSERT_EQ(PanelOfTwo({"--scale", "2"}).status, kExitOk);
  // At scale 2 the width must exceed twice the scale-1 bound.
  EXPECT_GT(Width(ReadPng(out)), 2 * (302 + 115));
}

// Copies of a module broken in one way each.
class BrokenModules {
 public:
  explicit BrokenModules(const fs::path& folder) : folder_(folder) {}

  // Each copy starts from the engtemp module's bytes; patch edits them in place before they are
  // written under name in the folder.
  fs::path Patched(const std::string& name, const std::function<void(std::vector<uint8_t>&)>& patch) const {
    std::vector<uint8_t> bytes = ReadBytes(Module("engtemp"));
    patch(bytes);
    const fs::path path = folder_ / name;
    WriteBytes(path, bytes);
    return path;
  }

 private:
  fs::path folder_;
};

// In a PE file the 4 bytes at 0x3C give the offset of the PE signature, and the COFF header
// follows its 4 bytes; memcpy reads them in host byte order.
uint32_t CoffHeader(const std::vector<uint8_t>& bytes) {
  uint32_t pe_offset = 0;
  std::memcpy(&pe_offset, &bytes[0x3C], 4);
  return pe_offset + 4;
}

TEST_F(PictureVerbs, BadInputGetsOneLineStatus2AndNoPicture) {
  const fs::path inputs = folder / "inputs";
  fs::create_directories(inputs);
  const BrokenModules broken(inputs);
  const fs::path text = inputs / "notes.dll";
  std::ofstream(text) << "not a module\n";
  const fs::path amd64 = broken.Patched("amd64.dll", [](auto& bytes) {
    // Overwrites the first two bytes of the COFF header, its machine field.
    bytes[CoffHeader(bytes)] = 0x64;
    bytes[CoffHeader(bytes) + 1] = 0x86;
  });
  // Byte 19 of the COFF header is the upper byte of its Characteristics field; the patch clears
  // bit 0x20 of it.
  const fs::path program = broken.Patched("program.dll", [](auto& bytes) { bytes[CoffHeader(bytes) + 19] &= ~0x20; });
  const fs::path no_linkage = broken.Patched("no_linkage.dll", [](auto& bytes) {
    const std::string name = "Linkage";
    // Finds the first Linkage in the file and changes its seventh letter, so it reads LinkagX.
    auto found = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(found, bytes.end());
    found[6] = 'X';
  });
  const std::string engtemp = Module("engtemp");
  // Each case is the arguments after the verb: a missing file, a folder, an endless device, a text
  // file, the patched modules, malformed --set tokens and readings (4294967296 is 2^32, one past
  // the largest 32-bit token), and --scale values out of range or unreadable.
  const std::vector<std::vector<std::string>> cases = {
      {"/nonexistent/engtemp.dll"},
      {inputs.string()},
      {"/dev/zero"},
      {text.string()},
      {amd64.string()},
      {program.string()},
      {no_linkage.string()},
      {engtemp, "--set", "181"},
      {engtemp, "--set", "=5"},
      {engtemp, "--set", "x=5"},
      {engtemp, "--set", "-1=5"},
      {engtemp, "--set", "4294967296=5"},
      {engtemp, "--set", "0x=5"},
      {engtemp, "--set", "181="},
      {engtemp, "--set", "181=warm"},
      {engtemp, "--set", "181=5x"},
      {engtemp, "--scale", "0"},
      {engtemp, "--scale", "-2"},
      {engtemp, "--scale", "5"},
      {engtemp, "--scale", "nan"},
      {engtemp, "--scale", "big"},
  };
  // Tried with render only; 100001 is refused while 1000 is accepted elsewhere.
  const std::vector<std::vector<std::string>> render_only = {
      {engtemp, "--ticks", "-1"},
      {engtemp, "--ticks", "1.5"},
      {engtemp, "--ticks", "100001"},
      {engtemp, "--ticks", ""},
  };
  // Taken before any run, so each failing run can be checked to have created nothing in the
  // folder, the output included.
  const auto before = Files();
  for (const std::string verb : {"render", "panel"}) {
    std::vector<std::vector<std::string>> all = cases;
    if (verb == "render") all.insert(all.end(), render_only.begin(), render_only.end());
    for (const auto& arguments : all) {
      std::vector<std::string> command = {verb};
      command.insert(command.end(), arguments.begin(), arguments.end());
      command.insert(command.end(), {"-o", out.string()});
      const ToolRun run = RunGaugehost(command);
      SCOPED_TRACE(testing::PrintToString(command));
      EXPECT_EQ(run.status, kExitUnusable);
      EXPECT_THAT(run.out, IsEmpty());
      // The whole error must be one line: the verb's prefix, text with no newline, then a single
      // newline.
      EXPECT_THAT(run.err, MatchesRegex("gaugehost " + verb + ": [^\n]+\n"));
      EXPECT_EQ(Files(), before);
    }
    // Without -o the tool must refuse, naming the option in its one-line error.
    const ToolRun no_output = RunGaugehost({verb, engtemp});
    EXPECT_EQ(no_output.status, kExitUnusable);
    EXPECT_THAT(no_output.err, MatchesRegex("gaugehost " + verb + ": [^\n]*-o[^\n]*\n"));
  }
}

TEST_F(PictureVerbs, AnExistingOutputStaysUntouchedWhenTheToolFails) {
  const std::vector<uint8_t> earlier = {'k', 'e', 'e', 'p'};
  // A four-byte file at the output path must come through a failed run unchanged.
  WriteBytes(out, earlier);
  for (const std::string verb : {"render", "panel"}) {
    const ToolRun run = RunGaugehost({verb, "/nonexistent/engtemp.dll", "-o", out.string()});
    EXPECT_EQ(run.status, kExitUnusable);
    EXPECT_EQ(ReadBytes(out), earlier);
  }
  // A folder in the output's place cannot be replaced, and is not.
  const fs::path taken = folder / "taken.png";
  // A folder with content cannot be replaced by a file, so the tool must refuse it by name.
  fs::create_directories(taken / "inside");
  const ToolRun run = RunGaugehost({"render", Module("engtemp"), "-o", taken.string()});
  EXPECT_EQ(run.status, kExitUnusable);
  EXPECT_EQ(run.err, "gaugehost render: cannot write " + taken.string() + ": it is a folder\n");
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  // Nothing else, such as a temporary file, is left beside them.
  EXPECT_EQ(Files(), (std::vector<fs::path>{"out.png", "taken.png"}));
}

// Where the picture may go: a bare name goes into the working folder; a
// folder that is missing is not made; a name that is not .png, or that is
// one of the modules, is refused before anything runs; - is standard output.
TEST_F(PictureVerbs, OutputGoesWhereItIsNamedOrIsRefused) {
  const fs::path before = fs::current_path();
  // The working folder changes for this one run and is restored at once, before TearDown removes
  // folder.
  fs::current_path(folder);
  const ToolRun bare = RunGaugehost({"render", Module("rpm"), "--set", "170=16384", "-o", "rpm.png"});
  fs::current_path(before);
  EXPECT_EQ(bare.status, kExitOk) << bare.err;
  EXPECT_TRUE(ReadPng(folder / "rpm.png"));

  const fs::path copy = folder / "copy.dll";
  // The tests below point the tool at this copy, so the real module stays out of reach.
  fs::copy_file(Module("engtemp"), copy);
  // A missing parent folder and a name not ending in .png are each refused with an exact message.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {(folder / "absent" / "out.png").string(), "cannot write " + (folder / "absent" / "out.png").string() +
                                                     ": the folder " + (folder / "absent").string() +
                                                     " does not exist"},
      {(folder / "out.jpg").string(),
       "-o '" + (folder / "out.jpg").string() +
           "': gaugehost writes PNG pictures only: give a name ending in .png, or - for standard output"},
  };
  for (const auto& [output, message] : refused) {
    const ToolRun run = RunGaugehost({"render", Module("engtemp"), "-o", output});
    EXPECT_EQ(run.status, kExitUnusable);
    EXPECT_EQ(run.err, "gaugehost render: " + message + "\n");
  }
  // copy.dll.png is a new file beside the module, not the module itself, so this run succeeds.
  const ToolRun over_input = RunGaugehost({"panel", Module("rpm"), copy.string(), "-o", copy.string() + ".png"});
  EXPECT_EQ(over_input.status, kExitOk) << over_input.err;
  fs::rename(copy.string() + ".png", folder / "picture.png");
  // module.png links to the module, so writing it would overwrite the module; the tool must see
  // through the link and refuse.
  fs::create_symlink(copy, folder / "module.png");
  const ToolRun into_input = RunGaugehost({"render", copy.string(), "-o", (folder / "module.png").string()});
  EXPECT_EQ(into_input.status, kExitUnusable);
  EXPECT_EQ(into_input.err, "gaugehost render: the output " + (folder / "module.png").string() + " is the module " +
                                copy.string() + " itself\n");
  // The copy keeps its bytes, and no refused run created the absent folder.
  EXPECT_EQ(ReadBytes(copy), ReadBytes(Module("engtemp")));
  EXPECT_FALSE(fs::exists(folder / "absent"));

  const ToolRun piped = RunGaugehost({"render", Module("engtemp"), "-o", "-"});
  EXPECT_EQ(piped.status, kExitOk) << piped.err;
  // Standard output must start with the eight-byte PNG signature.
  EXPECT_TRUE(piped.out.starts_with("\x89PNG\r\n\x1a\n"));
}

// A reading no module reads is most likely a mistyped token.
TEST_F(PictureVerbs, WarnsOfAReadingNoModuleReads) {
  // Token 171 is set twice yet warned of once; the warning names 170, what rpm reads.
  const ToolRun render =
      RunGaugehost({"render", Module("rpm"), "--set", "171=16384", "--set", "171=1", "-o", out.string()});
  EXPECT_EQ(render.status, kExitOk);
  EXPECT_EQ(render.err,
            "gaugehost render: warning: no module reads variable 171 (unknown); " + Module("rpm") + " reads 170\n");
  const ToolRun panel = RunGaugehost(
      {"panel", Module("turnslip"), Module("rpm"), "--set", "70=450", "--set", "17=1", "-o", out.string()});
  EXPECT_EQ(panel.status, kExitOk);
  // For a panel the warning lists the tokens all the modules read, in ascending order.
  EXPECT_EQ(panel.err,
            "gaugehost panel: warning: no module reads variable 17 (unknown); the modules read 69, 70, 170\n");
  // The help says a --set given twice keeps the last value.
  EXPECT_THAT(RunGaugehost({"render", "--help"}).out, ::testing::HasSubstr("given twice, the last"));
}

// As a host lays out a panel: each gauge at its default size in millimetres,
// at the resolution that shows the largest (the RPM gauge, 89 mm) at its
// dial's own 302 pixels.
TEST_F(PictureVerbs, PanelDrawsEachGaugeAtItsDefaultSize) {
  PictureOptions options{.output = out};
  std::vector<DisplayedGauge> gauges;
  for (const std::string name : {"engtemp", "rpm", "compass"}) {
    auto gauge = StartGauge(Module(name), options);
    ASSERT_TRUE(gauge) << gauge.error().message;
    gauges.push_back(std::move(*gauge));
  }
  // The rpm gauge's 89 mm over its 302-pixel dial sets the panel's pixels per millimetre.
  const double pixels_per_mm = 302.0 / 89;
  for (const double scale : {1.0, 2.0}) {
    const std::vector<double> scales = PanelScales(gauges, scale);
    ASSERT_EQ(scales.size(), 3u);
    // At scale 1: engtemp, 60 mm over a 302-pixel dial, gets 60 / 89 ≈ 0.674; rpm gets exactly 1;
    // compass, 57 mm over a 115-pixel dial, gets 57 × 302 / (89 × 115) ≈ 1.682.
    EXPECT_DOUBLE_EQ(scales[0], scale * pixels_per_mm * 60 / 302);
    EXPECT_DOUBLE_EQ(scales[1], scale);
    EXPECT_DOUBLE_EQ(scales[2], scale * pixels_per_mm * 57 / 115);
  }
}

TEST_F(PictureVerbs, HelpDescribesTheOptions) {
  for (const std::string verb : {"render", "panel"}) {
    const ToolRun help = RunGaugehost({verb, "--help"});
    EXPECT_EQ(help.status, kExitOk);
    // Each verb's help must name --set, --scale and -o; only render's must also name --ticks.
    for (const std::string option : {"--set", "--scale", "-o"}) {
      EXPECT_THAT(help.out, ::testing::HasSubstr(option)) << verb;
    }
  }
  EXPECT_THAT(RunGaugehost({"render", "--help"}).out, ::testing::HasSubstr("--ticks"));
}

}  // namespace
}  // namespace gaugehost
