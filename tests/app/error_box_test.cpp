// The generic error box: its text rule, and a failing handler shows it
// while the program goes on.
#include "app/error_box.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <stdexcept>

#include "app/handler_guard.h"
#include "settings/ini_file.h"
#include "tests/app/test_support.h"

namespace {

struct TextRow {
  QString message;
  QString shown;
};

// The quotes make the empty message and a trailing space visible in a failure report.
void PrintTo(const TextRow& row, std::ostream* out) {
  *out << '"' << row.message.toStdString() << '"';
}

class ErrorBoxTextRule : public ::testing::TestWithParam<TextRow> {};

// Only the last character's code decides. Above 0x2E a full stop is added, as after d (0x64) or 0
// (0x30); at or below it the text stays, as after a comma (0x2C), a space (0x20) or a closing
// bracket (0x29). An empty text has no last character and stays empty.
TEST_P(ErrorBoxTextRule, AppendsAFullStopAfterCharactersAboveIt) {
  EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBoxTextRule,
    ::testing::Values(TextRow{"Unable to write to C:\\Lumoset\\Config.ini",
                              "Unable to write to C:\\Lumoset\\Config.ini."},
                      TextRow{"Access denied", "Access denied."},
                      TextRow{"Done.", "Done."},        // '.' itself: not above
                      TextRow{"Failed!", "Failed!"},    // '!' 0x21
                      TextRow{"range 1-", "range 1-"},  // '-' 0x2D, just below '.'
                      TextRow{"path/", "path/."},       // '/' 0x2F, just above '.'
                      TextRow{"value 0", "value 0."}, TextRow{"a,", "a,"}, TextRow{"a ", "a "},
                      TextRow{"(a)", "(a)"},
                      TextRow{"端口不存在", "端口不存在."},  // any CJK character is above
                      TextRow{"", ""}));

TEST(ErrorBox, ShowsTheMessageWithErrorIconOkAndTheApplicationTitle) {
  const auto shown = RunDismissingBoxes([] { ShowErrorBox(nullptr, "Port busy"); });
  ASSERT_EQ(shown.size(), 1u);
  // The added full stop shows that the box applies the text rule itself; callers pass the bare
  // message.
  EXPECT_EQ(shown[0].text, "Port busy.");
  EXPECT_EQ(shown[0].title, "DMX512Lumoset");
  EXPECT_EQ(shown[0].icon, int(QMessageBox::Critical));
  EXPECT_EQ(shown[0].buttons, int(QMessageBox::Ok));
}

TEST(HandlerBoundary, AFailureEndsTheHandlerShowsTheBoxAndTheProgramGoesOn) {
  QWidget owner;
  std::vector<int> steps;
  const auto shown = RunDismissingBoxes([&] {
    RunHandler(&owner, [&] {
      steps.push_back(1);
      throw IniWriteError("Unable to write to /tmp/Lumoset/Config.ini");
      // Must not run: a 2 in steps would mean that the handler went on after its failure.
      steps.push_back(2);
    });
    steps.push_back(3);  // after the handler: the program goes on
    RunHandler(&owner, [&] { steps.push_back(4); });
  });
  // 3 shows that RunHandler returned normally instead of passing the exception on, and 4 that a
  // later handler still runs.
  EXPECT_EQ(steps, (std::vector<int>{1, 3, 4}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Unable to write to /tmp/Lumoset/Config.ini.");
  EXPECT_EQ(shown[0].title, "DMX512Lumoset");
  EXPECT_EQ(shown[0].icon, int(QMessageBox::Critical));
}

// An int does not derive from std::exception, so only a catch-all stops it. It carries no message,
// hence only the icon is checked.
TEST(HandlerBoundary, NonStandardExceptionsAreCaughtToo) {
  const auto shown = RunDismissingBoxes([] { RunHandler(nullptr, [] { throw 42; }); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].icon, int(QMessageBox::Critical));
}

TEST(HandlerBoundary, NoBoxWithoutAFailure) {
  int runs = 0;
  const auto shown = RunDismissingBoxes([&] { RunHandler(nullptr, [&] { ++runs; }); });
  // The handler runs exactly once, without a second try.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
