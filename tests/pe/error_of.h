// The message of a result that should have failed, for matching in tests.
#pragma once

#include <string>

#include "support/result.h"

namespace host::pe_test {

template <class T>
std::string ErrorOf(const Result<T>& result) {
  return result.ok() ? "(succeeded)" : result.error().message;
}

}  // namespace host::pe_test
