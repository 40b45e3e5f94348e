#include "tools/gaugehost/flight_animation.h"

#include <malloc.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "support/in_parallel.h"
#include "support/number_text.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/webp_animation.h"

namespace gaugehost {

namespace {

// Where every moving element of every gauge stands in one frame.
using FrameStates = std::vector<std::vector<host::ElementState>>;

// Frames to a piece: enough to make each piece's key frame a small part
// of it, few enough that the pieces keep every thread busy.
constexpr uint64_t kMinFramesPerPiece = 18;
constexpr uint64_t kMaxFramesPerPiece = 180;

// The states as drawing needs them: the scale's angles are the tick's.
FrameStates Snapshot(std::span<const DisplayedGauge> gauges) {
  FrameStates frame;
  for (const DisplayedGauge& gauge : gauges) {
    std::vector<host::ElementState> states = gauge.session.states();
    for (host::ElementState& state : states) state.scale.clear();
    frame.push_back(std::move(states));
  }
  return frame;
}

// The readings in force at `seconds`: a panel file's, the flight's, then
// --set's; the file's and --set's hold throughout. Always the same tokens in
// the same order.
std::vector<host::Reading> ReadingsAt(const PictureOptions& options, double seconds) {
  std::vector<host::Reading> readings = options.base_readings;
  const std::vector<host::Reading> flight = options.replay->At(seconds);
  readings.insert(readings.end(), flight.begin(), flight.end());
  readings.insert(readings.end(), options.set_readings.begin(), options.set_readings.end());
  return readings;
}

// Those of `now` that differ, bit for bit, from `before` (the same tokens,
// in the same order), which then holds `now`.
std::vector<host::Reading> Changed(std::vector<host::Reading>& before, const std::vector<host::Reading>& now) {
  std::vector<host::Reading> changed;
  for (size_t i = 0; i < now.size(); ++i) {
    if (std::memcmp(&before[i].value, &now[i].value, sizeof(double)) != 0) changed.push_back(now[i]);
  }
  before = now;
  return changed;
}

// One tick of every gauge, each in its worker at once.
support::Status TickAll(std::span<DisplayedGauge> gauges, std::span<const host::Reading> readings) {
  for (DisplayedGauge& gauge : gauges) {
    if (auto sent = gauge.session.SendTick(readings); !sent) return sent;
  }
  for (DisplayedGauge& gauge : gauges) {
    if (auto ticked = gauge.session.ReceiveTick(); !ticked) return ticked;
  }
  return support::Ok();
}

// The gauges ticked along the flight, and where they stood at each frame.
support::Result<std::vector<FrameStates>> TickAlong(std::span<DisplayedGauge> gauges, const PictureOptions& options,
                                                    uint64_t frame_count, ProgressBar& progress) {
  const double fps = options.frames_per_second;
  const double start = options.replay->start();
  std::vector<FrameStates> frames;
  frames.reserve(frame_count);
  frames.push_back(Snapshot(gauges));
  std::vector<host::Reading> held = options.readings;
  uint64_t tick = 0;
  for (uint64_t frame = 1; frame < frame_count; ++frame) {
    // Tick i stands at start + i/18 s, frame k at start + k/fps s: every
    // tick up to the frame's moment runs before it is taken.
    while (static_cast<double>(tick + 1) * fps <= static_cast<double>(frame) * host::kTicksPerSecond) {
      ++tick;
      const double seconds = start + static_cast<double>(tick) / host::kTicksPerSecond;
      if (auto ticked = TickAll(gauges, Changed(held, ReadingsAt(options, seconds))); !ticked) return ticked.error();
    }
    frames.push_back(Snapshot(gauges));
    progress.Show(frame + 1);
  }
  return frames;
}

// What one thread draws with: a renderer of every gauge, and a composer of
// the panel, none of them shared with another thread.
struct Drawing {
  std::vector<host::render::GaugeRenderer> renderers;
  PanelComposer compose;
};

// Drawings for the threads, each taken by one at a time.
class Drawings {
 public:
  Drawings(std::span<const DisplayedGauge> gauges, std::span<const host::ModuleFile> files,
           const PanelComposition& composition)
      : gauges_(gauges), files_(files), composition_(composition) {}

  support::Result<std::unique_ptr<Drawing>> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<Drawing> drawing = std::move(free_.back());
        free_.pop_back();
        return drawing;
      }
    }
    auto composer = composition_.NewComposer();
    if (!composer) return composer.error();
    auto drawing = std::make_unique<Drawing>(Drawing{{}, std::move(*composer)});
    for (size_t i = 0; i < gauges_.size(); ++i) {
      auto image = host::PeImage::Parse(files_[i].bytes);
      if (!image) return support::Error{files_[i].name + ": " + image.error().message};
      auto renderer = CreateRenderer(*image, gauges_[i].records());
      if (!renderer) return support::Error{files_[i].name + ": " + renderer.error().message};
      drawing->renderers.push_back(std::move(*renderer));
    }
    return drawing;
  }

  void Give(std::unique_ptr<Drawing> drawing) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(drawing));
  }

 private:
  std::span<const DisplayedGauge> gauges_;
  std::span<const host::ModuleFile> files_;
  const PanelComposition& composition_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Drawing>> free_;
};

// A piece encoded, or why not: a plain struct, as the threads hand it back.
struct PieceOutcome {
  EncodedAnimationPiece piece;
  int width = 0;
  int height = 0;
  std::optional<support::Error> failure;
};

// What the panel's frames need beyond the states: each gauge's scale and
// name, the frame rate.
struct FrameLayout {
  std::vector<double> scales;
  std::vector<std::string> names;
  double fps;

  // When frame k begins, in milliseconds from the animation's start.
  int Timestamp(uint64_t frame) const { return static_cast<int>(std::llround(frame * 1000.0 / fps)); }
};

support::Result<support::Surface> DrawFrame(const Drawing& drawing, const FrameStates& frame,
                                            const FrameLayout& layout) {
  std::vector<support::Surface> pictures;
  for (size_t i = 0; i < frame.size(); ++i) {
    auto picture = drawing.renderers[i].Render(frame[i], {.scale = layout.scales[i]});
    if (!picture) return support::Error{layout.names[i] + ": " + picture.error().message};
    pictures.push_back(std::move(*picture));
  }
  return drawing.compose(pictures);
}

// Frames [first, end) drawn and encoded as one piece.
PieceOutcome EncodePiece(const Drawing& drawing, std::span<const FrameStates> frames, uint64_t first, uint64_t end,
                         const FrameLayout& layout) {
  std::optional<AnimationPiece> piece;
  PieceOutcome encoded;
  for (uint64_t frame = first; frame < end; ++frame) {
    auto picture = DrawFrame(drawing, frames[frame], layout);
    if (!picture) return {.failure = picture.error()};
    if (!piece) {
      encoded.width = cairo_image_surface_get_width(picture->get());
      encoded.height = cairo_image_surface_get_height(picture->get());
      auto started = AnimationPiece::Start(encoded.width, encoded.height);
      if (!started) return {.failure = started.error()};
      piece.emplace(std::move(*started));
    }
    if (auto added = piece->Add(picture->get(), layout.Timestamp(frame) - layout.Timestamp(first)); !added) {
      return {.failure = added.error()};
    }
  }
  auto finished = piece->Finish(layout.Timestamp(end) - layout.Timestamp(first));
  if (!finished) return {.failure = finished.error()};
  encoded.piece = std::move(*finished);
  return encoded;
}

// Every thread allocates and frees buffers of megabytes for each frame (the
// pictures, the encoder's copies). Given back to the system as they are
// freed, each is faulted in afresh, page by page, and that costs more than
// drawing and encoding together; kept by the allocator, they are reused.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// The frames drawn and encoded in pieces side by side, and joined.
support::Result<std::vector<uint8_t>> EncodeFrames(Drawings& drawings, std::span<const FrameStates> frames,
                                                   const FrameLayout& layout, ProgressBar& progress) {
  const uint64_t frame_count = frames.size();
  const uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
  const uint64_t per_piece =
      std::clamp((frame_count + 2 * threads - 1) / (2 * threads), kMinFramesPerPiece, kMaxFramesPerPiece);
  std::vector<EncodedAnimationPiece> pieces;
  std::optional<support::Error> failure;
  int width = 0, height = 0;
  support::InParallelInOrder((frame_count + per_piece - 1) / per_piece,
                             [&](size_t piece) {
                               auto drawing = drawings.Take();
                               if (!drawing) return PieceOutcome{.failure = drawing.error()};
                               PieceOutcome encoded =
                                   EncodePiece(**drawing, frames, piece * per_piece,
                                               std::min(frame_count, (piece + 1) * per_piece), layout);
                               drawings.Give(std::move(*drawing));
                               return encoded;
                             },
                             [&](size_t piece, PieceOutcome encoded) {
                               if (encoded.failure) {
                                 if (!failure) failure = encoded.failure;
                                 return;
                               }
                               width = encoded.width;
                               height = encoded.height;
                               pieces.push_back(std::move(encoded.piece));
                               progress.Show(frame_count + std::min(frame_count, (piece + 1) * per_piece));
                             });
  if (failure) return *failure;
  return JoinAnimationPieces(pieces, width, height);
}

}  // namespace

uint64_t AnimationFrames(const PictureOptions& options) {
  const double span = (options.replay->end() - options.replay->start()) * options.frames_per_second;
  return span >= static_cast<double>(kMaxAnimationFrames) ? kMaxAnimationFrames + 1
                                                          : static_cast<uint64_t>(std::floor(span)) + 1;
}

support::Result<std::vector<uint8_t>> AnimateFlight(std::span<DisplayedGauge> gauges,
                                                    std::span<const host::ModuleFile> files,
                                                    const PanelComposition& composition, const PictureOptions& options,
                                                    ProgressBar& progress) {
  const uint64_t frame_count = AnimationFrames(options);
  if (frame_count > kMaxAnimationFrames) {
    return support::Error{"the flight lasts " +
                          support::ShortestNumber(options.replay->end() - options.replay->start()) + " s: at " +
                          support::ShortestNumber(options.frames_per_second) + " frames a second that is more than " +
                          std::to_string(kMaxAnimationFrames) + " frames; give a lower --fps"};
  }
  KeepFreedMemory();
  auto frames = TickAlong(gauges, options, frame_count, progress);
  if (!frames) return frames.error();
  FrameLayout layout{.scales = composition.scales(), .names = {}, .fps = options.frames_per_second};
  for (const host::ModuleFile& file : files) layout.names.push_back(file.name);
  Drawings drawings(gauges, files, composition);
  return EncodeFrames(drawings, *frames, layout, progress);
}

}  // namespace gaugehost
