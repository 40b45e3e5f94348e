#include "tools/gaugehost/webp_animation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <string>

namespace gaugehost {

namespace {

// Lossless: the gauges' pictures are palette artwork with sharp lettering,
// which lossy coding smears, and from one frame to the next only the
// needles move, so each frame is a rectangle of few colours, mostly
// unchanged (transparent) pixels, that lossless coding keeps small. A little
// effort pays: a minute of the example panel's flight is 9 MB at method 2
// and effort 25 against 72 MB at none, in the same time (drawing the frames
// takes most of it); more effort gains a tenth at half as long again.
constexpr int kLosslessMethod = 2;
constexpr float kLosslessEffort = 25;

support::Error Failed(const std::string& what) { return {"cannot encode the animation: " + what}; }

struct PictureRelease {
  void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

struct MuxRelease {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

std::vector<uint8_t> Bytes(WebPData& data) {
  std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return bytes;
}

}  // namespace

void AnimationPiece::EncoderRelease::operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }

support::Result<AnimationPiece> AnimationPiece::Start(int width, int height) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return Failed("the WebP library is not the version built against");
  // A piece is short and starts with a key frame: none inserted within it.
  options.kmin = 0;
  options.kmax = 0;
  std::unique_ptr<WebPAnimEncoder, EncoderRelease> encoder(WebPAnimEncoderNew(width, height, &options));
  if (!encoder) return Failed("no encoder for " + std::to_string(width) + " by " + std::to_string(height) + " pixels");
  return AnimationPiece(std::move(encoder), width, height);
}

support::Status AnimationPiece::Add(cairo_surface_t* frame, int timestamp_ms) {
  cairo_surface_flush(frame);
  if (cairo_image_surface_get_width(frame) != width_ || cairo_image_surface_get_height(frame) != height_) {
    return Failed("a frame of another size than the animation's");
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) return Failed("the WebP library is not the version built against");
  config.lossless = 1;
  config.method = kLosslessMethod;
  config.quality = kLosslessEffort;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return Failed("the WebP library is not the version built against");
  picture.use_argb = 1;
  picture.width = width_;
  picture.height = height_;
  // Frees the buffers the import makes, whatever happens after it.
  std::unique_ptr<WebPPicture, PictureRelease> buffers(&picture);
  // Cairo's ARGB32 lies in memory as B, G, R, A; the frames are opaque, so
  // the premultiplied colours are the colours.
  if (!WebPPictureImportBGRX(&picture, cairo_image_surface_get_data(frame), cairo_image_surface_get_stride(frame))) {
    return Failed("no memory for a frame");
  }
  if (!WebPAnimEncoderAdd(encoder_.get(), &picture, timestamp_ms, &config)) {
    return Failed(WebPAnimEncoderGetError(encoder_.get()));
  }
  return support::Ok();
}

support::Result<EncodedAnimationPiece> AnimationPiece::Finish(int end_ms) {
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, end_ms, nullptr) ||
      !WebPAnimEncoderAssemble(encoder_.get(), &data)) {
    return Failed(WebPAnimEncoderGetError(encoder_.get()));
  }
  return EncodedAnimationPiece{Bytes(data), end_ms};
}

namespace {

// Each frame of the piece, as a WebP file of its own with its place and
// time; a still piece is one frame that lasts the piece.
support::Status PushFrames(WebPMux* joined, const EncodedAnimationPiece& piece) {
  const WebPData data = {piece.bytes.data(), piece.bytes.size()};
  std::unique_ptr<WebPMux, MuxRelease> frames(WebPMuxCreate(&data, 0));
  int count = 0;
  if (!frames || WebPMuxNumChunks(frames.get(), WEBP_CHUNK_ANMF, &count) != WEBP_MUX_OK) {
    return Failed("a piece is no WebP file");
  }
  const bool still = count == 0;
  for (int n = 1; n <= std::max(count, 1); ++n) {
    WebPMuxFrameInfo frame;
    if (WebPMuxGetFrame(frames.get(), static_cast<uint32_t>(n), &frame) != WEBP_MUX_OK) {
      return Failed("a frame of a piece cannot be read");
    }
    if (still) {
      frame.duration = piece.duration_ms;
      frame.id = WEBP_CHUNK_ANMF;
      frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
      frame.blend_method = WEBP_MUX_NO_BLEND;
    }
    const WebPMuxError pushed = WebPMuxPushFrame(joined, &frame, 1);
    WebPDataClear(&frame.bitstream);
    if (pushed != WEBP_MUX_OK) return Failed("a frame cannot be joined");
  }
  return support::Ok();
}

}  // namespace

support::Result<std::vector<uint8_t>> JoinAnimationPieces(std::span<const EncodedAnimationPiece> pieces, int width,
                                                          int height) {
  std::unique_ptr<WebPMux, MuxRelease> joined(WebPMuxNew());
  if (!joined) return Failed("no memory");
  const WebPMuxAnimParams loop = {.bgcolor = 0xFF000000, .loop_count = 0};
  if (WebPMuxSetAnimationParams(joined.get(), &loop) != WEBP_MUX_OK ||
      WebPMuxSetCanvasSize(joined.get(), width, height) != WEBP_MUX_OK) {
    return Failed("the animation's size is refused");
  }
  for (const EncodedAnimationPiece& piece : pieces) {
    if (auto pushed = PushFrames(joined.get(), piece); !pushed) return pushed.error();
  }
  WebPData file;
  WebPDataInit(&file);
  if (WebPMuxAssemble(joined.get(), &file) != WEBP_MUX_OK) return Failed("the frames cannot be assembled");
  return Bytes(file);
}

}  // namespace gaugehost
