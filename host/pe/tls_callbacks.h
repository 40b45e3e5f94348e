// The TLS directory: the thread-local data a library asks the Windows
// loader to set up for each thread, and its TLS callbacks, routines that the
// loader runs as it loads the library, before the entry routine, and as
// each thread starts and ends. Unlike the other directories it holds
// addresses, not offsets: at the preferred base, relocated with the image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/pe/headers.h"

namespace host {

// The TLS callbacks that `directory` of `image`, laid out at
// `preferred_base`, lists, as offsets into the image, in the order the
// loader calls them. A directory, a range of thread-local data, an index or
// a callback that lies outside the image, or a callback list without its
// end of 0 inside the image, is an error naming it; an image without a TLS
// directory has no callbacks.
Result<std::vector<uint32_t>> ReadTlsCallbacks(std::span<const uint8_t> image, DataDirectory directory,
                                               uint32_t preferred_base);

}  // namespace host
