// Clear-all: the clear frame, every stored channel back to the bottom, page 1 shown, and a
// level-0 frame (each after its pacing delay) for every fader that had to move.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "console/channel_layout.h"
#include "tests/app/console_fixture.h"

namespace {

const Bytes kClearAll{0xAC, 0x25, 0x26, 0x0C, 0x0D};

TEST_F(ConsoleTest, ClearAllOnPage1SendsLevel0ForTheRaisedFadersOnly) {
  StoreChannel(3, 0);
  StoreChannel(5, 100);
  Start();
  Pick(form_->ComboBox5, 6);  // 70 ms: well above the line's latency
  constexpr double kDelayMs = 70;
  // When the first level-0 frame was handed to the port (its log line appears right after).
  Clock::time_point firstSent{};
  QObject::connect(form_->Memo1, &QPlainTextEdit::textChanged, [&] {
    if (firstSent == Clock::time_point{} &&
        form_->Memo1->document()->lastBlock().text() == SentLine(SetChannel(3, 0))) {
      firstSent = Clock::now();
    }
  });

  form_->Button1->click();

  const std::vector<ArrivedFrame> frames = AwaitFrames(4);
  ASSERT_EQ(
      RawFrames(frames),
      (std::vector<Bytes>{
          {0xAC, 0x25, 0x26, 0x0F, 0x07, 0x0D}, kClearAll, SetChannel(3, 0), SetChannel(5, 0)}));
  ASSERT_NE(firstSent, Clock::time_point{});
  EXPECT_GE(Milliseconds(frames[3].time - firstSent), 0.8 * kDelayMs);
  EXPECT_EQ(LogLines().mid(2), (QStringList{SentLine(kClearAll), SentLine(SetChannel(3, 0)),
                                            SentLine(SetChannel(5, 0))}));
  EXPECT_EQ(FaderPositions(), std::vector<int>(16, 255));
  EXPECT_EQ(StoredChannel(3), 255);
  EXPECT_EQ(StoredChannel(5), 255);
}

TEST_F(ConsoleTest, ClearAllFromPage20GoesBackToPage1WithEveryChannelAtTheBottom) {
  Store(config::kDmxConnect, config::kPage, 19);
  StoreChannel(305, 10);  // page 20, faders 1 and 6
  StoreChannel(310, 0);
  StoreChannel(1, 0);  // elsewhere
  StoreChannel(100, 3);
  StoreChannel(512, 7);
  Start();
  ASSERT_EQ(FaderLabelTexts(), LabelsFrom(305));

  form_->Button1->click();

  // Faders 1 and 6 had to move on the way to page 1: level 0 for their new channels.
  EXPECT_EQ(RawFrames(AwaitFrames(3)),
            (std::vector<Bytes>{kClearAll, SetChannel(1, 0), SetChannel(6, 0)}));
  EXPECT_EQ(form_->CurrentPage, 0);
  EXPECT_EQ(CheckedPages(), std::vector<int>{0});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(1));
  EXPECT_EQ(FaderPositions(), std::vector<int>(16, 255));
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    ASSERT_EQ(StoredChannel(channel), 255) << "channel " << channel;
  }
}

}  // namespace
