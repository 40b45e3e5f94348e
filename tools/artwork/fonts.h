// The lettering's typefaces come from the font loader that the tools share;
// the artwork names them in its own namespace.
#pragma once

#include "support/fonts.h"

namespace artwork {

using support::Fonts;
using support::kDefaultFontDirectory;
using support::Typeface;
using support::UseFont;

}  // namespace artwork
