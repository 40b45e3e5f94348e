/*
 * Loads each font file through FreeType and wraps it as a Cairo font face that frees its FreeType
 * objects with it. Load fills one slot per Typeface, and UseFont sets a context's face, size and
 * unhinted greyscale options.
 */
#include "support/fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace support {
namespace {

// The order must match the Typeface enum, since Face indexes this array by the enum's value.
constexpr std::array<const char*, 4> kFontFiles = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf",
                                                   "DejaVuSerif-Bold.ttf"};

// A face keeps a FreeType library of its own, so that whenever Cairo lets go
// of the face (its caches may hold it after we do), both go together.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

void ReleaseFreeTypeFace(void* data) {
  auto* owner = static_cast<FreeTypeFace*>(data);
  if (owner->face) FT_Done_Face(owner->face);
  if (owner->library) FT_Done_FreeType(owner->library);
  delete owner;
}

// Only the key's address matters: it tags the owner attached to each face.
const cairo_user_data_key_t kFreeTypeFaceKey{};

support::Result<std::shared_ptr<cairo_font_face_t>> LoadFace(const std::filesystem::path& file) {
  auto* owner = new FreeTypeFace;
  if (FT_Init_FreeType(&owner->library) != 0 || FT_New_Face(owner->library, file.c_str(), 0, &owner->face) != 0) {
    ReleaseFreeTypeFace(owner);
    return support::Error{"cannot read font file " + file.string()};
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(owner->face, FT_LOAD_NO_HINTING);
  // Once attached, the owner is freed by Cairo with the face's last reference; if attaching fails,
  // both are freed here.
  if (cairo_font_face_set_user_data(face, &kFreeTypeFaceKey, owner, &ReleaseFreeTypeFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    ReleaseFreeTypeFace(owner);
    return support::Error{"cannot use font file " + file.string()};
  }
  return std::shared_ptr<cairo_font_face_t>(face, &cairo_font_face_destroy);
}

}  // namespace

support::Result<Fonts> Fonts::Load(const std::filesystem::path& directory) {
  std::array<FacePtr, 4> faces;
  for (size_t i = 0; i < kFontFiles.size(); ++i) {
    auto face = LoadFace(directory / kFontFiles[i]);
    // The first unreadable file fails the whole load; faces already loaded are released by their
    // shared pointers.
    if (!face) return face.error();
    faces[i] = std::move(*face);
  }
  return Fonts(std::move(faces));
}

void UseFont(cairo_t* cr, const Fonts& fonts, Typeface typeface, double size) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // cairo_set_font_options copies the options, so they can be destroyed right away.
  cairo_font_options_destroy(options);
  cairo_set_font_face(cr, fonts.Face(typeface));
  cairo_set_font_size(cr, size);
}

}  // namespace support
