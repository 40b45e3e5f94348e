// What every part of the host takes from the support library, under the
// host's own names: errors as values, and numbers as text.
#pragma once

#include "support/hex.h"
#include "support/number_text.h"
#include "support/result.h"

namespace host {

using support::Done;
using support::Error;
using support::Hex;
using support::HexWord;
using support::Ok;
using support::Result;
using support::ShortestNumber;
using support::Status;

}  // namespace host
