// The looks' window over the line: a look recalled from Looks.ini and the blackout give their
// exact frames, logged and kept; the window comes with the main window and its keys. How a fade
// is paced and what the master makes of a level are the console's rules (tests/console).
#include "looks/window/looks_window.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTest>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "app/fader.h"
#include "console/channel_console.h"
#include "console/look_book.h"
#include "settings/looks_format.h"
#include "tests/app/console_fixture.h"

namespace {

const Bytes kClearAll{0xAC, 0x25, 0x26, 0x0C, 0x0D};
// An upper limit for slow machines; the wait ends as soon as the condition holds.
constexpr int kWaitMs = 20000;

class LooksWindowTest : public ConsoleTest {
 protected:
  // Looks.ini beside Config.ini, its text as given.
  void WriteLooks(const std::string& text) {
    // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete when Start reads it; calls must therefore come before
    // Start.
    std::ofstream(config_path_.parent_path() / "Looks.ini", std::ios::binary) << text;
  }
  // One line of the file for a look in which the channels not named rest at 255. Channels count
  // from 1 and the array from 0, so {3, 0} sets element 2.
  static std::string Entry(const std::string& name, const std::map<int, int>& raised) {
    LookPositions positions{};
    positions.fill(255);
    for (const auto& [channel, position] : raised) {
      positions[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(position);
    }
    return name + "=" + LookValueOf(positions) + "\r\n";
  }
  LooksWindow& Looks() { return *form_->Looks(); }
  // The output stage's job has sent its last frame (its steps run in the event loop).
  bool JobDone() {
    // Waiting has to run the event loop, since a blocking sleep would stop the very steps it waits
    // for.
    return QTest::qWaitFor([&] { return !form_->Console().OutputPending(); }, kWaitMs);
  }
  // The main window's shortcut for keys, as the operator presses it.
  void Press(const QKeySequence& keys) {
    // Emits the shortcut's signal directly, so no window needs the keyboard focus. The search also
    // descends into child windows; the parent check keeps to shortcuts that belong to the main
    // window itself.
    for (QShortcut* shortcut : form_->findChildren<QShortcut*>()) {
      if (shortcut->key() == keys && shortcut->parent() == form_.get()) {
        emit shortcut->activated();
        return;
      }
    }
    ADD_FAILURE() << "no shortcut " << keys.toString().toStdString();
  }
};

TEST_F(LooksWindowTest, RecallAtOnceSendsTheChangedChannelsAndStoresThem) {
  StoreChannel(7, 30);  // stays as the look has it
  // Not GBK: the file's names are GBK unless it starts with a UTF-8 byte-order mark.
  WriteLooks("\xEF\xBB\xBF[Looks]\r\n" + Entry("场景1", {{3, 0}, {20, 100}, {7, 30}}));
  Start();
  ASSERT_EQ(Looks().LookList->count(), 1);
  Press(QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_TRUE(Looks().isVisible());

  Looks().LookList->setCurrentRow(0);
  // With no fade time each channel jumps in a single frame: 0 goes out as 255 and 100 as 155.
  // Channel 7 already stands at 30, so it gets no frame.
  Looks().FadeTimeBox->setValue(0.0);
  Looks().RecallButton->click();
  ASSERT_TRUE(JobDone());

  EXPECT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(3, 255), SetChannel(20, 155)}));
  EXPECT_EQ(StoredChannel(3), 0);
  // Channel 20 lies on the second page, where no fader shows it now; its position is stored all
  // the same.
  EXPECT_EQ(StoredChannel(20), 100);
  EXPECT_EQ(FaderPositions()[2], 0);
  // Skips the first log line, the one about the opened port.
  EXPECT_EQ(LogLines().mid(1),
            (QStringList{SentLine(SetChannel(3, 255)), SentLine(SetChannel(20, 155))}));
  EXPECT_TRUE(NothingMoreSent());
}

TEST_F(LooksWindowTest, BlackoutIsOneClearAndItsReleaseSendsEveryLitChannel) {
  StoreChannel(2, 0);
  StoreChannel(40, 100);
  Start();

  Press(QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{kClearAll});
  EXPECT_TRUE(Looks().BlackoutButton->isChecked());
  EXPECT_EQ(Stored("Output", "Blackout"), 1);
  // Shown and stored, not sent.
  form_->Faders[4]->setValue(50);
  EXPECT_EQ(StoredChannel(5), 50);

  Looks().BlackoutButton->click();
  ASSERT_TRUE(JobDone());
  // The recorder still holds the clear frame from before, so four are awaited. The release then
  // sends the raised channels in ascending order, 50 as 205 and 100 as 155, and leaves out those
  // at rest.
  EXPECT_EQ(
      RawFrames(AwaitFrames(4)),
      (std::vector<Bytes>{kClearAll, SetChannel(2, 255), SetChannel(5, 205), SetChannel(40, 155)}));
  EXPECT_FALSE(Looks().BlackoutButton->isChecked());
  EXPECT_EQ(Stored("Output", "Blackout"), 0);
  EXPECT_EQ(LogLines().mid(1),
            (QStringList{SentLine(kClearAll), QStringLiteral("黑场开启"),
                         QStringLiteral("黑场关闭"), SentLine(SetChannel(2, 255)),
                         SentLine(SetChannel(5, 205)), SentLine(SetChannel(40, 155))}));
  EXPECT_TRUE(NothingMoreSent());
}

TEST_F(LooksWindowTest, StartUpBringsBackTheMasterAndLogsSkippedLooks) {
  Store("Output", "Master", 40);
  // The second value is far too short for a look. It costs only its own entry: the look before it
  // is still listed, and the log names the skipped one once.
  WriteLooks("\xEF\xBB\xBF[Looks]\r\n" + Entry("场景1", {}) + "场景2=00\r\n");
  Start();

  EXPECT_EQ(Looks().MasterSlider->value(), 40);
  EXPECT_EQ(form_->Console().Output().master_percent, 40);
  EXPECT_EQ(Looks().LookList->count(), 1);
  EXPECT_TRUE(LogLines().filter(QStringLiteral("场景2")).size() == 1)
      << LogLines().join(u'\n').toStdString();
}

TEST_F(LooksWindowTest, RecordStoresTheLivePositionsAsANewLook) {
  StoreChannel(1, 10);
  Start();

  Looks().RecordButton->click();
  // The second recording of the same positions must take the next free name, not overwrite the
  // first.
  Looks().RecordButton->click();

  ASSERT_EQ(Looks().LookList->count(), 2);
  EXPECT_EQ(Looks().LookList->item(0)->text(), QStringLiteral("场景1"));
  EXPECT_EQ(Looks().LookList->item(1)->text(), QStringLiteral("场景2"));
  std::ifstream file(config_path_.parent_path() / "Looks.ini", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Positions are written as two hex digits each: channel 1 at 10 gives 0A, and channel 2 at rest
  // gives FF.
  EXPECT_NE(text.find("=0AFF"), std::string::npos);
}

TEST_F(LooksWindowTest, AFadeShowsItsProgressAndEndsOnTheLook) {
  WriteLooks("\xEF\xBB\xBF[Looks]\r\n" + Entry("场景1", {{1, 0}}));
  Start();
  Looks().LookList->setCurrentRow(0);
  Looks().FadeTimeBox->setValue(0.5);

  Looks().RecallButton->click();
  // Asks for the bar's own hidden state, which does not depend on whether the window around it is
  // on screen.
  EXPECT_FALSE(Looks().FadeProgressBar->isHidden());
  ASSERT_TRUE(JobDone());

  EXPECT_TRUE(Looks().FadeProgressBar->isHidden());
  EXPECT_EQ(Looks().FadeProgressBar->value(), Looks().FadeProgressBar->maximum());
  // How many steps a fade takes depends on timing, so the number of frames to wait for is taken
  // from the log, which has one line for each frame sent.
  const auto sent = static_cast<std::size_t>(LogLines().filter(QStringLiteral("AC 25 26")).size());
  const std::vector<Bytes> frames = RawFrames(AwaitFrames(sent));
  ASSERT_GT(frames.size(), 2U);  // on its way, not at once
  // Whatever the steps in between, the last frame must carry the exact level of the look: position
  // 0, level 255.
  EXPECT_EQ(frames.back(), SetChannel(1, 255));
  EXPECT_EQ(StoredChannel(1), 0);
  EXPECT_EQ(FaderPositions()[0], 0);
}

TEST_F(LooksWindowTest, RenameAndDeleteChangeTheFileAfterOneQuestion) {
  WriteLooks("\xEF\xBB\xBF[Looks]\r\n" + Entry("场景1", {}) + Entry("场景2", {}));
  Start();
  int asked = 0;
  // These two callbacks stand in for the dialogs, which would otherwise block the test. They
  // belong to the window, so they can be set only after Start has made it.
  Looks().ask_name = [](QWidget*, const QString&) {
    return std::optional<QString>(QStringLiteral("开场"));
  };
  Looks().confirm_delete = [&](QWidget*, const QString& name) {
    ++asked;
    // Agrees only to the second look, so a deletion aimed at the wrong row would be refused and
    // leave two entries in the list.
    return name == QStringLiteral("场景2");
  };

  Looks().LookList->setCurrentRow(0);
  Looks().RenameButton->click();
  Looks().LookList->setCurrentRow(1);
  Looks().DeleteButton->click();

  EXPECT_EQ(asked, 1);
  ASSERT_EQ(Looks().LookList->count(), 1);
  EXPECT_EQ(Looks().LookList->item(0)->text(), QStringLiteral("开场"));
  EXPECT_TRUE(boxes_.empty());
}

// The list and the fade time are the console's look book: what another surface or a clear-all
// changes there shows in the window, and the window's fade time is the one they recall with.
TEST_F(LooksWindowTest, ShowsTheBookThatEverySurfaceShares) {
  StoreChannel(1, 10);
  Start();
  LookBook& book = *form_->Book();

  book.SetFadeTime(std::chrono::milliseconds(2500));
  EXPECT_DOUBLE_EQ(Looks().FadeTimeBox->value(), 2.5);
  Looks().FadeTimeBox->setValue(1.5);
  EXPECT_EQ(book.FadeTime(), std::chrono::milliseconds(1500));

  book.Record();
  form_->Console().ClearAll();
  EXPECT_EQ(RawFrames(AwaitFrames(2)).front(), kClearAll);
  ASSERT_EQ(Looks().LookList->count(), 2);
  EXPECT_EQ(Looks().LookList->item(0)->text(), QStringLiteral("场景1"));
  EXPECT_EQ(Looks().LookList->item(1)->text(), QStringLiteral("清空前"));
}

}  // namespace
