// A press on a fader with the mouse, as the window system delivers it, while Config.ini cannot
// be written: every move shows "Unable to write to ...", and the box takes the mouse from the
// fader. The press must move the fader by its one step, whatever the box does meanwhile.
#include <gtest/gtest.h>

#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <ostream>

#include "app/fader.h"
#include "tests/app/console_fixture.h"
#include "tests/app/read_only_directory.h"

namespace {

using namespace std::chrono_literals;

// Longer than the scroll bar waits before it repeats a held press (half a second), so that a
// repeat would come while the box is up.
constexpr auto kReadingTime = 800ms;

struct PressRow {
  const char* what;
  QStyle::SubControl part;
  int position;  // after one press, from 100
};

void PrintTo(const PressRow& row, std::ostream* out) { *out << row.what; }

class FaderPressInAReadOnlyFile : public ConsoleTest,
                                  public ::testing::WithParamInterface<PressRow> {};

TEST_P(FaderPressInAReadOnlyFile, EachPressMovesOneStepAndShowsOneBox) {
  const PressRow& row = GetParam();
  StoreChannel(1, 100);
  Start();
  ASSERT_TRUE(boxes_.empty());
  std::filesystem::permissions(config_path_, std::filesystem::perms::owner_read);
  const ReadOnlyDirectory read_only(config_path_.parent_path());
  if (!read_only.refuses_writes()) GTEST_SKIP() << "no way to make a directory read-only here";
  const QString error = QString::fromStdString("Unable to write to " + config_path_.string() + ".");
  Fader* fader = form_->Faders[0];
  QWindow* window = form_->windowHandle();
  ASSERT_NE(window, nullptr);

  std::vector<Bytes> expected;
  int position = 100;
  for (int press = 1; press <= 2; ++press) {
    const QPoint at = fader->mapTo(form_.get(), ScrollBarPart(*fader, row.part).center());
    const std::vector<ShownBox> boxes = RunDismissingBoxes(
        [&] {
          // The operator lets go while the box is up, as one does to reach its button; the
          // window under the box hears nothing of it.
          QTimer::singleShot(100ms, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); });
          QTest::mousePress(window, Qt::LeftButton, {}, at);
          QTest::qWait(700);  // longer than a held press waits before it repeats
        },
        kReadingTime);
    position += row.position - 100;
    expected.push_back(SetChannel(1, 255 - position));

    ASSERT_EQ(boxes.size(), 1u) << "press " << press;
    EXPECT_EQ(boxes[0].text, error);
    EXPECT_EQ(fader->Position(), position) << "press " << press;
    EXPECT_FALSE(fader->isSliderDown());
  }
  EXPECT_EQ(RawFrames(AwaitFrames(2)), expected);
  EXPECT_EQ(LogLines().size(), 3) << "the open and one line per press";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaderPressInAReadOnlyFile,
    ::testing::Values(PressRow{"up arrow", QStyle::SC_ScrollBarSubLine, 99},
                      PressRow{"down arrow", QStyle::SC_ScrollBarAddLine, 101},
                      PressRow{"track above the thumb", QStyle::SC_ScrollBarSubPage, 99},
                      PressRow{"track below the thumb", QStyle::SC_ScrollBarAddPage, 101}),
    NameFromWhat());

}  // namespace
