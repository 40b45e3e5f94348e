// Animations as animated WebP files (libwebp), encoded in pieces side by
// side and then joined: the encoder of one animation works frame after
// frame, each frame against the one before, so a long animation is cut
// into pieces of consecutive frames, each piece encoded on a thread of its
// own (its first frame a whole key frame), and the pieces' frames are then
// laid end to end in one file.
//
//   AnimationPiece piece(width, height);           // one per piece, on its thread
//   piece.Add(frame, timestamp_ms);                // ... each frame of the piece
//   auto encoded = piece.Finish(end_ms);
//   auto file = JoinAnimationPieces(pieces, width, height);
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "support/result.h"

struct WebPAnimEncoder;

namespace gaugehost {

// A piece as the encoder leaves it: an animated WebP file, or a still one
// when its frames were all alike (the encoder makes one frame of them, and
// a still picture of one frame, which keeps no duration), and how long it
// lasts.
struct EncodedAnimationPiece {
  std::vector<uint8_t> bytes;
  int duration_ms = 0;
};

class AnimationPiece {
 public:
  // Frames of `width` by `height` pixels.
  static support::Result<AnimationPiece> Start(int width, int height);

  // A frame that shows from `timestamp_ms` (from the piece's start) until
  // the next one; an opaque picture of the piece's size.
  support::Status Add(cairo_surface_t* frame, int timestamp_ms);
  // The piece, whose last frame shows until `end_ms`.
  support::Result<EncodedAnimationPiece> Finish(int end_ms);

 private:
  struct EncoderRelease {
    void operator()(WebPAnimEncoder* encoder) const;
  };
  AnimationPiece(std::unique_ptr<WebPAnimEncoder, EncoderRelease> encoder, int width, int height)
      : encoder_(std::move(encoder)), width_(width), height_(height) {}

  std::unique_ptr<WebPAnimEncoder, EncoderRelease> encoder_;
  int width_;
  int height_;
};

// The pieces' frames, in order, as one animation of that size that plays
// in a loop.
support::Result<std::vector<uint8_t>> JoinAnimationPieces(std::span<const EncodedAnimationPiece> pieces, int width,
                                                          int height);

}  // namespace gaugehost
