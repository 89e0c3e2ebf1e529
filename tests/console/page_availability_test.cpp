// Which pages the channel count leaves usable, from a strip with every page enabled and from
// one with every page disabled: a count only enables and disables its own ranges.
#include "console/page_availability.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

namespace {

constexpr int kPages = 32;

struct AvailabilityRow {
  int index;
  bool allEnabledBefore;
  int enabledFirst;  // pages [0, enabledFirst) enabled afterwards ...
  int enabledLast;   // ... and [enabledLast, 32); the pages between disabled
};

void PrintTo(const AvailabilityRow& row, std::ostream* out) {
  *out << "index " << row.index << " from all " << (row.allEnabledBefore ? "enabled" : "disabled");
}

class PageAvailabilityTest : public ::testing::TestWithParam<AvailabilityRow> {};

TEST_P(PageAvailabilityTest, EnablesAndDisablesTheCountsRanges) {
  const AvailabilityRow& row = GetParam();
  std::array<bool, kPages> available{};
  available.fill(row.allEnabledBefore);

  ApplyPageAvailability(row.index, available);

  std::vector<bool> enabled, expected;
  for (int page = 0; page < kPages; ++page) {
    enabled.push_back(available[page]);
    expected.push_back(page < row.enabledFirst || page >= row.enabledLast);
  }
  EXPECT_EQ(enabled, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageAvailabilityTest,
    ::testing::Values(
        // 96 channels: pages 7..32 off, pages 1..6 never touched.
        AvailabilityRow{0, true, 6, kPages}, AvailabilityRow{0, false, 0, kPages},
        // 256 channels: pages 1..16 on, 17..32 off.
        AvailabilityRow{1, true, 16, kPages}, AvailabilityRow{1, false, 16, kPages},
        // 512 channels: all on.
        AvailabilityRow{2, false, kPages, kPages},
        // No item selected, or no such item: nothing changes.
        AvailabilityRow{-1, true, kPages, kPages}, AvailabilityRow{-1, false, 0, kPages},
        AvailabilityRow{3, false, 0, kPages}));

}  // namespace
