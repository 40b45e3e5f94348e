// One module of the live panel: its file, watched for changes; its gauge,
// run in a worker of its own and ticked by the panel's tick thread, which
// sends a tick and takes its answer once it has come, without waiting for
// it, so that a worker that stalls holds up its own gauge alone; each new
// version of the file loaded on a thread of the gauge's own while the
// version before runs on, and swapped in between ticks once it is ready; or,
// while it cannot run, the message that says why.
#pragma once

#include <cairo.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/model/mouse_areas.h"
#include "host/render/card_placement.h"
#include "host/session/gauge_session.h"
#include "tools/gaugehost/serve/stoppable_links.h"

namespace gaugehost {

// What tells one version of a file from the next.
struct FileIdentity {
  ino_t inode = 0;
  off_t size = 0;
  std::chrono::nanoseconds modified{};
  bool exists = false;

  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::filesystem::path& path);

// A picture as the page gets it, named by its content: a name never stands
// for two pictures, however often the panel restarts or its modules change.
struct ServedPicture {
  std::string name;  // 32 hexadecimal digits
  std::vector<uint8_t> png;
  int width = 0;
  int height = 0;
};

// The picture encoded as PNG, named by its content.
support::Result<ServedPicture> ServedPictureOf(cairo_surface_t* picture);

// What the panel shows of a gauge that runs: everything the page needs to
// draw it, read once per version.
struct GaugeLook {
  host::GaugeRecords records;
  host::render::MovingImageWindows windows;
  std::map<uint32_t, ServedPicture> pictures;  // by resource id; pure black transparent
  host::MouseAreaList mouse_areas;
};

// The failure keys bound to a moving element: its own and the dial's.
std::set<uint32_t> FailureKeys(const GaugeLook& look, size_t element);

// A gauge as of its last tick.
struct GaugeView {
  std::filesystem::path file;
  int version = 0;
  std::optional<std::string> fault;
  std::shared_ptr<const GaugeLook> look;  // null while it does not run
  // One per moving element, as shown: the worker's, but held still for the
  // elements whose failures are active.
  std::vector<host::ElementState> states;
};

// Hears what becomes of the gauges, a line each: loaded, faulted, stopped.
using PanelLog = std::function<void(const std::string& line)>;

class ServedGauge {
 public:
  ServedGauge(std::filesystem::path path, PanelLog events, host::LinkStarter links);
  ~ServedGauge();
  ServedGauge(const ServedGauge&) = delete;
  ServedGauge& operator=(const ServedGauge&) = delete;

  // Loads the file as it is now, on the gauge's loading thread, with every
  // reading the gauge has been given; the version that runs goes on until the
  // new one is ready. A load asked for during one starts when it ends.
  void Load();
  // Until every load asked for has ended, and its version is swapped in.
  void AwaitLoaded();
  // Whether the file has changed and stayed so since the last look.
  bool Changed();

  // What the panel's tick thread does to tick the gauge, with those of the other
  // gauges between. SendTick swaps in a version that has loaded, then sends
  // a tick with new readings (added to any not yet sent) and the active
  // failures, in which the elements bound to one hold still, to be taken by
  // the worker by the tick's `deadline`; a gauge whose
  // tick before is still unanswered takes them with its next. AwaitedAnswer
  // is what to wait on while an answer is awaited. TakeAnswer takes the
  // answer if it has come, without waiting; a gauge whose answer has not
  // come within its session's patience, or whose worker has ended, stops by
  // a fault. Whether it still awaits an answer.
  void SendTick(std::span<const host::Reading> readings, const std::set<uint32_t>& active_failures,
                std::chrono::steady_clock::time_point deadline);
  std::optional<host::AnswerSignal> AwaitedAnswer() const;
  bool TakeAnswer();

  GaugeView View() const;
  // Stops its threads' work at once, from any thread: its workers end, and a
  // load or tick under way with them, untold of as a fault.
  void Interrupt();
  const std::filesystem::path& path() const { return path_; }

 private:
  // A version loaded on the side, or why it cannot run.
  struct Loaded {
    std::optional<host::GaugeSession> session;
    std::shared_ptr<const GaugeLook> look;
    std::string fault;
  };

  void LoadWhenAsked();
  Loaded LoadVersion(const std::vector<host::Reading>& readings);
  void SwapIn();
  void Fail(const std::string& fault);
  // Stops the worker of a version that no longer runs at once, and leaves
  // the rest of its end to the loading thread.
  void Retire(host::GaugeSession session);
  std::vector<host::Reading> AllReadings() const;

  const std::filesystem::path path_;
  const PanelLog events_;
  StoppableLinks links_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool load_asked_ = false;
  bool loading_ = false;
  std::optional<Loaded> loaded_;             // ready to swap in
  std::map<uint32_t, double> readings_;      // every reading given, for a version loaded anew
  std::vector<host::GaugeSession> retired_;  // versions swapped out or faulted, their workers to be reaped
  GaugeView view_;

  // The tick thread's alone.
  FileIdentity loaded_identity_;
  std::optional<FileIdentity> seen_;  // a change not yet loaded, when there is one
  std::optional<host::GaugeSession> session_;
  std::map<uint32_t, double> new_readings_;  // not yet sent
  // The active failures of the tick sent, while its answer is awaited.
  std::optional<std::set<uint32_t>> awaited_;

  std::thread loader_;
};

}  // namespace gaugehost
