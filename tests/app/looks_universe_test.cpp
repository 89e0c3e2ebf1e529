// The looks end to end: the main window over the line, with the interface's own model of what
// it holds at the far end (the emulator's universe), after a recall with a fade, after blackout
// and after its release, and after 同步 once the box was switched off and on. The frames themselves
// are checked in looks_window_test.cpp.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTest>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/fader.h"
#include "app/link_texts.h"
#include "console/channel_console.h"
#include "console/channel_layout.h"
#include "looks/window/looks_window.h"
#include "protocol/frame_decoder.h"
#include "settings/looks_format.h"
#include "tests/app/console_fixture.h"
#include "tools/interface_state.h"

namespace {

constexpr int kWaitMs = 20000;
using Universe = std::array<int, channel_layout::kChannels>;

// Channel 1..512's level: the mirror of its position.
Universe UniverseOf(const std::map<int, int>& positions) {
  Universe universe{};
  for (const auto& [channel, position] : positions) {
    universe[static_cast<std::size_t>(channel - 1)] = LevelOfPosition(position);
  }
  return universe;
}

// The channels whose levels differ, "channel: got / wanted", for a failure's message.
std::string Differences(const Universe& got, const Universe& wanted) {
  std::string text;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != wanted[i]) {
      text += std::to_string(i + 1) + ": " + std::to_string(got[i]) + " / " +
              std::to_string(wanted[i]) + "\n";
    }
  }
  return text;
}

class LooksUniverseTest : public ConsoleTest {
 protected:
  void WriteLooks(const std::map<int, int>& raised) {
    LookPositions positions{};
    positions.fill(channel_layout::kRestPosition);
    for (const auto& [channel, position] : raised) {
      positions[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(position);
    }
    std::ofstream(config_path_.parent_path() / "Looks.ini", std::ios::binary)
        << "\xEF\xBB\xBF[Looks]\r\n场景1=" << LookValueOf(positions) << "\r\n";
  }
  LooksWindow& Looks() { return *form_->Looks(); }
  bool JobDone() {
    return QTest::qWaitFor([&] { return !form_->Console().OutputPending(); }, kWaitMs);
  }
  void Press(const QKeySequence& keys) {
    for (QShortcut* shortcut : form_->findChildren<QShortcut*>()) {
      if (shortcut->key() == keys && shortcut->parent() == form_.get()) {
        emit shortcut->activated();
        return;
      }
    }
    ADD_FAILURE() << "no shortcut " << keys.toString().toStdString();
  }
  // What the interface holds once every frame the log shows as sent has arrived; from_frame:
  // a box switched on dark after that many frames.
  Universe BoxUniverse(std::size_t from_frame = 0) {
    const auto sent =
        static_cast<std::size_t>(LogLines().filter(QString::fromUtf8(kLogFrameSentPrefix)).size());
    InterfaceState state;
    FrameDecoder decoder;
    const std::vector<ArrivedFrame> frames = AwaitFrames(sent);
    for (std::size_t i = from_frame; i < frames.size(); ++i) {
      const ArrivedFrame& frame = frames[i];
      for (const DecodedFrame& decoded : decoder.Feed(frame.raw)) state.Apply(decoded);
    }
    EXPECT_EQ(state.rejected_frames(), 0U);
    Universe universe{};
    for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
      universe[static_cast<std::size_t>(channel - 1)] = state.Level(channel);
    }
    return universe;
  }
};

TEST_F(LooksUniverseTest, RecallBlackoutAndReleaseLeaveTheBoxAsTheScreenShows) {
  // A look over several pages; the stage starts dark, as the box does.
  const std::map<int, int> look{{1, 0}, {16, 200}, {17, 128}, {300, 55}, {512, 1}};
  WriteLooks(look);
  Start();

  Looks().LookList->setCurrentRow(0);
  Looks().FadeTimeBox->setValue(0.3);
  Looks().RecallButton->click();
  ASSERT_TRUE(JobDone());
  Universe after_recall = BoxUniverse();
  EXPECT_EQ(after_recall, UniverseOf(look)) << Differences(after_recall, UniverseOf(look));

  Press(QKeySequence(Qt::CTRL | Qt::Key_B));
  ASSERT_TRUE(JobDone());
  EXPECT_EQ(BoxUniverse(), Universe{});
  // Moved in blackout: shown and stored, the box stays dark.
  form_->Faders[1]->SetPosition(50);
  ASSERT_TRUE(JobDone());
  EXPECT_EQ(BoxUniverse(), Universe{});

  Press(QKeySequence(Qt::CTRL | Qt::Key_B));
  ASSERT_TRUE(JobDone());
  std::map<int, int> shown = look;
  shown[2] = 50;
  const Universe after_release = BoxUniverse();
  EXPECT_EQ(after_release, UniverseOf(shown)) << Differences(after_release, UniverseOf(shown));

  // The box switched off and on again holds nothing; 同步 makes it match the screen.
  const std::size_t switched_on = AwaitFrames(0).size();
  Looks().SyncButton->click();
  ASSERT_TRUE(JobDone());
  const Universe after_sync = BoxUniverse(switched_on);
  EXPECT_EQ(after_sync, UniverseOf(shown)) << Differences(after_sync, UniverseOf(shown));
  EXPECT_TRUE(NothingMoreSent());
}

}  // namespace
