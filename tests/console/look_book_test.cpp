// The console's look book over a shelf that records what it is asked and can refuse: the book
// follows the shelf exactly (names as the file compares them), stays as it was when the shelf
// refuses, tells its observers, and recalls a look as the console's own recall would.
#include "console/look_book.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/channel_console.h"
#include "settings/looks_file.h"
#include "tests/console/console_trail.h"
#include "tests/support/test_names.h"

namespace {

using std::chrono::milliseconds;

class RecordingShelf final : public LookShelf {
 public:
  void Save(std::string_view name, const LookPositions& positions) override {
    Ask("save " + std::string(name) + " " + std::to_string(positions[0]));
  }
  void Remove(std::string_view name) override { Ask("remove " + std::string(name)); }
  void Rename(std::string_view from, std::string_view to) override {
    Ask("rename " + std::string(from) + " " + std::string(to));
  }
  std::vector<std::string> asked;
  bool refuse = false;

 private:
  void Ask(const std::string& what) {
    if (refuse) throw LookRefused("refused");
    asked.push_back(what);
  }
};

class HeardChanges final : public LookBookObserver {
 public:
  void LooksChanged(const void* origin) override { looks.push_back(origin); }
  void FadeTimeChanged(milliseconds fade_time, const void* origin) override {
    fade_times.push_back(fade_time);
    fade_origins.push_back(origin);
  }
  std::vector<const void*> looks;
  std::vector<milliseconds> fade_times;
  std::vector<const void*> fade_origins;
};

struct BookRig {
  explicit BookRig(std::vector<Look> looks = {}) : book(rig.console, shelf, std::move(looks)) {
    book.AddObserver(&heard);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Look& look : book.Looks()) names.push_back(look.name);
    return names;
  }
  ConsoleRig rig;
  RecordingShelf shelf;
  LookBook book;
  HeardChanges heard;
};

Look LookAt(const std::string& name, int first_position) {
  Look look{name, {}};
  look.positions.fill(255);
  look.positions[0] = static_cast<std::uint8_t>(first_position);
  return look;
}

const int kSurface = 0;  // stands for a surface that asks

TEST(LookBookTest, FollowsTheShelfThroughRecordUpdateRenameAndRemove) {
  BookRig rig({LookAt("Wash", 40)});
  rig.rig.console.MoveFader(0, 10);

  EXPECT_EQ(rig.book.Record(&kSurface), "场景1");
  rig.rig.console.MoveFader(0, 20);
  rig.book.Update("wash", &kSurface);  // the file's names compare without ASCII case
  rig.book.Rename("WASH", "Front", &kSurface);
  rig.book.Remove("场景1", &kSurface);

  EXPECT_EQ(rig.shelf.asked, (std::vector<std::string>{"save 场景1 10", "save wash 20",
                                                       "rename WASH Front", "remove 场景1"}));
  EXPECT_EQ(rig.Names(), std::vector<std::string>{"Front"});
  EXPECT_EQ(rig.book.Looks()[0].positions[0], 20);
  EXPECT_EQ(rig.book.NumberOf("front"), 1);
  EXPECT_EQ(rig.heard.looks, std::vector<const void*>(4, &kSurface));
}

struct RefusedRow {
  const char* what;
  std::function<void(LookBook&)> change;
};

void PrintTo(const RefusedRow& row, std::ostream* out) { *out << row.what; }

class LookBookRefusedTest : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(LookBookRefusedTest, LeavesTheBookAsItWasAndTellsNobody) {
  BookRig rig({LookAt("Wash", 40)});
  rig.shelf.refuse = true;
  rig.rig.console.MoveFader(0, 10);

  EXPECT_THROW(GetParam().change(rig.book), LookRefused);

  ASSERT_EQ(rig.book.Looks().size(), 1u);
  EXPECT_EQ(rig.book.Looks()[0].name, "Wash");
  EXPECT_EQ(rig.book.Looks()[0].positions[0], 40);
  EXPECT_TRUE(rig.heard.looks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LookBookRefusedTest,
    ::testing::Values(RefusedRow{"record", [](LookBook& book) { book.Record(); }},
                      RefusedRow{"update", [](LookBook& book) { book.Update("Wash"); }},
                      RefusedRow{"rename", [](LookBook& book) { book.Rename("Wash", "Front"); }},
                      RefusedRow{"remove", [](LookBook& book) { book.Remove("Wash"); }},
                      // No shelf needed to refuse it: there is no such look to update.
                      RefusedRow{"update of a missing look",
                                 [](LookBook& book) { book.Update("Front"); }}),
    NameFromWhat());

TEST(LookBookTest, AClearAllKeepsThePictureUnderOneNameAndSaysSo) {
  BookRig rig;
  rig.rig.console.MoveFader(0, 10);
  rig.rig.console.ClearAll();
  rig.rig.console.MoveFader(1, 30);
  rig.rig.console.ClearAll();

  ASSERT_EQ(rig.Names(), std::vector<std::string>{"清空前"});
  EXPECT_EQ(rig.book.Looks()[0].positions[0], 255);
  EXPECT_EQ(rig.book.Looks()[0].positions[1], 30);
  EXPECT_EQ(rig.heard.looks, std::vector<const void*>(2, nullptr));
}

struct RecallRow {
  const char* what;
  std::optional<milliseconds> book_fade;  // set on the book first
  std::optional<milliseconds> asked_fade;
  milliseconds fade;  // what the console's own recall is given for the same trail
};

void PrintTo(const RecallRow& row, std::ostream* out) { *out << row.what; }

class LookBookRecallTest : public ::testing::TestWithParam<RecallRow> {};

TEST_P(LookBookRecallTest, IsTheConsolesRecallOverTheFadeItTakes) {
  const RecallRow& row = GetParam();
  Look look = LookAt("Wash", 0);
  look.positions[5] = 100;
  BookRig by_book({LookAt("Other", 7), look});
  if (row.book_fade) by_book.book.SetFadeTime(*row.book_fade);
  by_book.rig.Restart();
  ASSERT_TRUE(by_book.book.RecallLook(2, row.asked_fade));

  ConsoleRig by_console;
  by_console.Restart();
  by_console.console.Recall(ChannelPositionsOf(look.positions), row.fade);

  EXPECT_EQ(by_book.rig.trail, by_console.trail);
  EXPECT_EQ(by_book.rig.Faders(), by_console.Faders());
}

INSTANTIATE_TEST_SUITE_P(
    Fades, LookBookRecallTest,
    ::testing::Values(RecallRow{"at once by default", std::nullopt, std::nullopt, milliseconds(0)},
                      RecallRow{"the books fade time", milliseconds(1500), std::nullopt,
                                milliseconds(1500)},
                      RecallRow{"the surfaces own fade time", milliseconds(1500), milliseconds(300),
                                milliseconds(300)},
                      RecallRow{"a fade beyond the longest", std::nullopt, std::chrono::hours(2),
                                LookBook::kLongestFade}),
    NameFromWhat());

TEST(LookBookTest, ANumberWithoutALookRecallsNothing) {
  BookRig rig({LookAt("Wash", 0)});
  rig.rig.Restart();
  for (int number : {0, 2, -1}) EXPECT_FALSE(rig.book.RecallLook(number)) << number;
  EXPECT_TRUE(rig.rig.trail.empty());
}

TEST(LookBookTest, TheFadeTimeIsHeldInRangeAndToldOnceAChange) {
  BookRig rig;
  rig.book.SetFadeTime(milliseconds(2500), &kSurface);
  rig.book.SetFadeTime(milliseconds(2500), &kSurface);
  rig.book.SetFadeTime(milliseconds(-5));
  rig.book.SetFadeTime(std::chrono::hours(3));

  EXPECT_EQ(rig.book.FadeTime(), LookBook::kLongestFade);
  EXPECT_EQ(rig.heard.fade_times, (std::vector<milliseconds>{milliseconds(2500), milliseconds(0),
                                                             LookBook::kLongestFade}));
  EXPECT_EQ(rig.heard.fade_origins, (std::vector<const void*>{&kSurface, nullptr, nullptr}));
}

}  // namespace
