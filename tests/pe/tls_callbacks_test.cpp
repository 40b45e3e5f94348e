/*
 * Checks that PeImage reads the zero-ended TLS callback list in stored order as offsets in the
 * image, and finds none when the list is empty or there is no TLS directory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/pe/pe_image.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kTlsRva = 0x1000;
constexpr uint32_t kImageEnd = 0x2000;

// A DLL whose TLS directory lists `callbacks`, in a list that follows it.
std::vector<uint8_t> DllWithTlsCallbacks(const std::vector<uint32_t>& callbacks) {
  std::vector<uint8_t> table;
  // The fourth of the directory's six fields is the address of the callback list, placed just past
  // the directory's 24 bytes.
  for (uint32_t field : {0u, 0u, 0u, kPreferredBase + kTlsRva + 24, 0u, 0u}) AppendU32(table, field);
  for (uint32_t callback : callbacks) AppendU32(table, callback);
  AppendU32(table, 0);
  return DllWithTable(9, kTlsRva, table, kImageEnd);
}

TEST(TlsCallbacks, ReadsTheCallbacksInOrderAsAddressesInTheImage) {
  // The callbacks are given as addresses and come back as offsets from the preferred base, in
  // their stored order.
  auto image = PeImage::Parse(DllWithTlsCallbacks({kPreferredBase + 0x1800, kPreferredBase + 0x1040}));
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_THAT(image->tls_callbacks(), ElementsAre(0x1800, 0x1040));
}

TEST(TlsCallbacks, AnEmptyListOrNoTlsDirectoryHasNone) {
  auto empty = PeImage::Parse(DllWithTlsCallbacks({}));
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_THAT(empty->tls_callbacks(), IsEmpty());
  // An empty import list where the TLS directory would be.
  auto none = PeImage::Parse(DllWithTable(1, kTlsRva, std::vector<uint8_t>(20), kImageEnd));
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_THAT(none->tls_callbacks(), IsEmpty());
}

}  // namespace
}  // namespace host::pe_test
