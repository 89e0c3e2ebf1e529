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
  bool all_enabled_before;
  int enabled_first;  // pages [0, enabled_first) enabled afterwards ...
  int enabled_last;   // ... and [enabled_last, 32); the pages between disabled
};

void PrintTo(const AvailabilityRow& row, std::ostream* out) {
  *out << "index " << row.index << " from all "
       << (row.all_enabled_before ? "enabled" : "disabled");
}

class PageAvailabilityTest : public ::testing::TestWithParam<AvailabilityRow> {};

TEST_P(PageAvailabilityTest, EnablesAndDisablesTheCountsRanges) {
  const AvailabilityRow& row = GetParam();
  std::array<bool, kPages> available{};
  available.fill(row.all_enabled_before);

  ApplyPageAvailability(row.index, available);

  std::vector<bool> enabled, expected;
  for (int page = 0; page < kPages; ++page) {
    enabled.push_back(available[page]);
    expected.push_back(page < row.enabled_first || page >= row.enabled_last);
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
