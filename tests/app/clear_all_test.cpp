// Clear-all over the line: the clear frame, every channel back to the bottom in Config.ini,
// page 1 shown, and a level-0 frame for every fader that had to move. Which faders send, and
// when, is the console's rule (tests/console).
#include <gtest/gtest.h>

#include <QPushButton>

#include "console/channel_layout.h"
#include "tests/app/console_fixture.h"

namespace {

const Bytes kClearAll{0xAC, 0x25, 0x26, 0x0C, 0x0D};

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
  EXPECT_EQ(LogLines().mid(1), (QStringList{SentLine(kClearAll), SentLine(SetChannel(1, 0)),
                                            SentLine(SetChannel(6, 0))}));
  EXPECT_EQ(form_->CurrentPage, 0);
  EXPECT_EQ(CheckedPages(), std::vector<int>{0});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(1));
  EXPECT_EQ(FaderPositions(), std::vector<int>(16, 255));
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    ASSERT_EQ(StoredChannel(channel), 255) << "channel " << channel;
  }
}

}  // namespace
