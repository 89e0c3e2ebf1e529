// The DMX line selectors: a pick sends its frame (the channel count also sets which pages are
// usable); a selector left with no item selected sends nothing, changes no page button, and is
// saved and restored as such.
#include <gtest/gtest.h>

#include <QTest>
#include <ostream>

#include "app/editable_selector.h"
#include "tests/app/console_fixture.h"

namespace {

using Selector = EditableSelector* TForm1::*;

// The selector is a pointer to member because the rows are built before any form exists; the test
// applies it to form_.
struct PickRow {
  const char* what;
  Selector selector;
  int index;
  Bytes frame;
  int pages_enabled;  // afterwards; start-up left 96 channels, six pages
};

void PrintTo(const PickRow& row, std::ostream* out) { *out << row.what; }

class DmxPickTest : public ConsoleTest, public ::testing::WithParamInterface<PickRow> {};

TEST_P(DmxPickTest, SendsItsFrame) {
  const PickRow& row = GetParam();
  // Index 0 is 96 channels. A page holds 16 faders, so 96 / 16 = 6 pages are usable, and 256 and
  // 512 channels give 16 and 32.
  Store(config::kDmxConnect, config::kChannelCountIndex, 0);
  Start();
  // Checked before the pick, so that a different count afterwards can only come from the pick.
  ASSERT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));

  Pick(form_.get()->*row.selector, row.index);

  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{row.frame});
  EXPECT_EQ(LogLines().last(), SentLine(row.frame));
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(row.pages_enabled));
}

// The byte before the closing 0x0D carries the pick. For the times it matches tens of
// microseconds: 0x11 is 17 for 170us, 0x07 is 7 for 70us. For the channel count it equals the
// index, 1 or 2.
INSTANTIATE_TEST_SUITE_P(
    Table, DmxPickTest,
    ::testing::Values(
        PickRow{"break 170us", &TForm1::ComboBox4, 8, {0xAC, 0x25, 0x26, 0x0E, 0x11, 0x0D}, 6},
        PickRow{"mark 70us", &TForm1::ComboBox5, 6, {0xAC, 0x25, 0x26, 0x0F, 0x07, 0x0D}, 6},
        PickRow{"256 channels", &TForm1::ComboBox2, 1, {0xAC, 0x25, 0x26, 0x0B, 0x01, 0x0D}, 16},
        PickRow{"512 channels", &TForm1::ComboBox2, 2, {0xAC, 0x25, 0x26, 0x0B, 0x02, 0x0D}, 32}),
    NameFromWhat());

struct NoItemRow {
  const char* what;
  Selector selector;
  const char* key;
  bool backspace;  // else a character that begins no item is typed
};

void PrintTo(const NoItemRow& row, std::ostream* out) { *out << row.what; }

class DmxNoItemTest : public ConsoleTest, public ::testing::WithParamInterface<NoItemRow> {};

TEST_P(DmxNoItemTest, SendsNothingAndIsRestoredAsNoItem) {
  const NoItemRow& row = GetParam();
  Store(config::kDmxConnect, config::kChannelCountIndex, 0);
  Start();
  EditableSelector* selector = form_.get()->*row.selector;

  if (row.backspace) {
    QTest::keyClick(selector, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(selector, "x");
  }

  // Fatal, since the checks below mean nothing unless the key really left the selector without an
  // item.
  ASSERT_EQ(selector->ItemIndex(), -1);
  EXPECT_TRUE(NothingMoreSent());
  EXPECT_EQ(LogLines().size(), 1) << "only the open";
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));

  // Quitting saves the settings and the second start reads them back.
  Quit();
  EXPECT_EQ(Stored(config::kDmxConnect, row.key), -1);
  Start();
  // Looked up through form_ again, because the earlier pointer belongs to the form that quit.
  EXPECT_EQ((form_.get()->*row.selector)->ItemIndex(), -1);
  // Only the index -1 is restored, so a typed x does not come back as text.
  EXPECT_EQ((form_.get()->*row.selector)->Text(), QString());
  EXPECT_TRUE(NothingMoreSent());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DmxNoItemTest,
    ::testing::Values(NoItemRow{"channels typed", &TForm1::ComboBox2, "通道数", false},
                      NoItemRow{"channels backspace", &TForm1::ComboBox2, "通道数", true},
                      NoItemRow{"break typed", &TForm1::ComboBox4, "Break时间", false},
                      NoItemRow{"mark backspace", &TForm1::ComboBox5, "Mark After Break时间",
                                true}),
    NameFromWhat());

}  // namespace
