// Start-up and shut-down as a round trip through Config.ini: start-up restores what the last
// run saved without sending anything, and ends by opening the port; closing the window saves
// the selections and the page.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <ostream>

#include "app/editable_selector.h"
#include "console/fader.h"
#include "console/page_button.h"
#include "serial/serial_link.h"
#include "tests/console/console_fixture.h"
#include "tests/console/read_only_directory.h"

namespace {

// The tests prepare Config.ini, let Start build the window from it, operate the window and, in the
// round trips, call Quit and then Start again on the same file. The stored values, the widgets,
// the log and the frames on the line are then compared. Page index p covers channels 16p + 1 to
// 16p + 16; a fader at rest stands at 255, and a level sent is 255 minus the position. Files and
// permissions have to be in place before Start, because the restore reads them. The later tests
// make writes fail and check that the rest of the work is still done.
const QString kPortOpened = QString::fromUtf8("成功连接打开串口");
const QString kOpenCaption = QString::fromUtf8("打开串口");
const QString kCloseCaption = QString::fromUtf8("关闭串口");

TEST_F(ConsoleTest, FreshStartShowsTheDefaultsAndCreatesTheFileAtTheFirstWrite) {
  // With the file gone, the selectors and faders have to fall back to their defaults, and a file
  // found after Start could only come from a start-up write.
  std::filesystem::remove(config_path_);
  Start();

  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(std::filesystem::exists(config_path_)) << "start-up only reads";
  EXPECT_EQ(form_->ComboBox6->ItemIndex(), 0);
  EXPECT_EQ(form_->Comm1->CommName(), QString::fromStdString(line_.path()));
  EXPECT_EQ(form_->ComboBox7->Text(), "9600");
  EXPECT_EQ(form_->Comm1->BaudRate(), 9600);
  EXPECT_EQ(form_->ComboBox2->Text(), "512");
  EXPECT_EQ(form_->ComboBox4->Text(), "90us");
  EXPECT_EQ(form_->ComboBox5->Text(), "30us");
  // 8-N-1 (selector indexes).
  EXPECT_EQ(form_->Comm1->Parity(), 0);
  EXPECT_EQ(form_->Comm1->ByteSize(), 3);
  EXPECT_EQ(form_->Comm1->StopBits(), 0);
  EXPECT_FALSE(form_->Comm1->OutxXonXoffFlow());
  EXPECT_FALSE(form_->Comm1->InxXonXoffFlow());
  EXPECT_EQ(CheckedPages(), std::vector<int>{0});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(1));
  EXPECT_EQ(FaderPositions(), std::vector<int>(16, 255));
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(32));
  // The port, opened at once.
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});
  EXPECT_TRUE(LineStaysQuiet());

  // One step off rest is already a change to store: channel 1 goes from 255 to 254, and this write
  // creates the file.
  form_->Faders[0]->SetPosition(254);
  EXPECT_EQ(StoredChannel(1), 254);

  Quit();
  EXPECT_TRUE(boxes_.empty());
  // Quit saves selector indexes, not texts: 9600 is item 4, 512 channels item 2, 90us item 0 and
  // 30us item 2. Reordering a list would change the meaning of files already saved.
  EXPECT_EQ(Stored(config::kConnect, config::kPortIndex), 0);
  EXPECT_EQ(Stored(config::kConnect, config::kBaudIndex), 4);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kChannelCountIndex), 2);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kBreakIndex), 0);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kMarkAfterBreakIndex), 2);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 0);
}

// Page index 5 starts at channel 16 * 5 + 1 = 81, so the two faders moved here store channels 81
// and 96, the ends of the page.
TEST_F(ConsoleTest, SavedPageIndex5ComesBackWithItsPositionsAndNothingIsSent) {
  Start();
  form_->RadioButtons[5]->click();
  form_->Faders[0]->SetPosition(0);
  form_->Faders[15]->SetPosition(128);
  Pick(form_->ComboBox4, 3);
  Quit();
  // One frame for each of the two fader moves and one for the pick; the page click sends none,
  // since that page is at rest like the one before it. Waiting here settles the byte count, so a
  // late arrival cannot pass for something the second start sent.
  ASSERT_EQ(AwaitFrames(3).size(), 3u);
  ASSERT_EQ(Stored(config::kDmxConnect, config::kPage), 5);
  const std::size_t sentBefore = recorder_.ByteCount();
  const std::string savedFile = ConfigBytes();

  Start();

  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(CheckedPages(), std::vector<int>{5});
  EXPECT_EQ(form_->CurrentPage, 5);
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(81));
  std::vector<int> expected(16, 255);
  expected[0] = 0;
  expected[15] = 128;
  EXPECT_EQ(FaderPositions(), expected);
  EXPECT_EQ(form_->ComboBox4->ItemIndex(), 3);
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});
  EXPECT_TRUE(LineStaysQuiet());
  EXPECT_EQ(recorder_.ByteCount(), sentBefore);
  EXPECT_EQ(ConfigBytes(), savedFile) << "start-up writes nothing";
}

// 57600 matches no list entry, so the index is -1, and only the index is saved: the typed text is
// lost. The next start therefore has an empty rate, warns once and leaves the port closed without
// a log line.
TEST_F(ConsoleTest, TypedBaudRateSavedAtShutDownGivesTheBaudWarningAtTheNextStart) {
  Start();
  form_->BtnSwitch->click();  // closed, so that the rate can be typed
  form_->ComboBox7->lineEdit()->selectAll();
  QTest::keyClicks(form_->ComboBox7, "57600");
  ASSERT_EQ(form_->ComboBox7->ItemIndex(), -1);
  Quit();
  ASSERT_EQ(Stored(config::kConnect, config::kBaudIndex), -1);

  Start();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QString::fromUtf8("波特率设定有误\r 请重新输入"));
  EXPECT_EQ(boxes_[0].title, QString::fromUtf8("警告"));
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
  EXPECT_EQ(form_->ComboBox7->Text(), QString());
  EXPECT_EQ(form_->BtnSwitch->text(), kOpenCaption);
  EXPECT_FALSE(form_->Comm1->IsOpen());
  EXPECT_TRUE(LogLines().isEmpty());
}

// 96 channels fill 96 / 16 = 6 pages. Page index 9, channels 145 to 160, is chosen before the
// count is lowered, to show that a page already on display outlives both the pick and the restart.
TEST_F(ConsoleTest, SavedNinetySixChannelsDisablePages7To32RightAfterStartUp) {
  Start();
  form_->RadioButtons[9]->click();
  Pick(form_->ComboBox2, 0);
  // The page shown stays, its button checked though disabled.
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));
  EXPECT_EQ(CheckedPages(), std::vector<int>{9});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(145));
  Quit();

  Start();

  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));
  EXPECT_EQ(CheckedPages(), std::vector<int>{9});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(145));
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  // The byte before the closing 0D is the index picked, 0 for 96 channels. The list must hold this
  // frame alone, so one sent by the page click or by the second start would fail the comparison.
  const Bytes ninetySix{0xAC, 0x25, 0x26, 0x0B, 0x00, 0x0D};
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{ninetySix})
      << "only the pick of the first run";
}

struct StoredPageRow {
  const char* what;
  int page;
};

void PrintTo(const StoredPageRow& row, std::ostream* out) { *out << row.what; }

class StoredPageTest : public ConsoleTest, public ::testing::WithParamInterface<StoredPageRow> {};

// Valid page indexes are 0 to 31. Page 40 would begin at channel 641 and page -1 at channel -15;
// that channel holds 20 while channel 1 holds 10, so the first fader's position tells which page
// was loaded. Quit then replaces the stored index with 0.
TEST_P(StoredPageTest, OutsideTheStripFallsBackToPage1) {
  const int page = GetParam().page;
  Store(config::kDmxConnect, config::kPage, page);
  StoreChannel(1, 10);
  StoreChannel(16 * page + 1, 20);  // what that page number would hold
  Start();

  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->CurrentPage, 0);
  EXPECT_EQ(CheckedPages(), std::vector<int>{0});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(1));
  EXPECT_EQ(form_->Faders[0]->Position(), 10);
  EXPECT_TRUE(LineStaysQuiet());

  Quit();
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredPageTest,
                         ::testing::Values(StoredPageRow{"stored 40", 40},
                                           StoredPageRow{"stored minus 1", -1}),
                         NameFromWhat());

struct NoPortRow {
  const char* what;
  ConsoleTest::Ports ports;
  // Counts from 0, so the second row's 1 lies just past a list with one port.
  int storedPortIndex;
};

void PrintTo(const NoPortRow& row, std::ostream* out) { *out << row.what; }

class NoPortTest : public ConsoleTest, public ::testing::WithParamInterface<NoPortRow> {};

// Either way the port selector ends up empty and start-up still tries to open: the single box is
// that attempt's error, not a complaint about the stored index.
TEST_P(NoPortTest, StartUpEndsWithThePortErrorAndThePortClosed) {
  Store(config::kConnect, config::kPortIndex, GetParam().storedPortIndex);
  Start(GetParam().ports);

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QString::fromUtf8("打开串口出错，请确定串口\r是否存在或者被占用！"));
  EXPECT_EQ(form_->ComboBox6->Text(), QString());
  EXPECT_EQ(form_->BtnSwitch->text(), kOpenCaption);
  EXPECT_FALSE(form_->Comm1->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoPortTest,
    ::testing::Values(NoPortRow{"no port listed", ConsoleTest::Ports::kNone, 0},
                      NoPortRow{"stored index past the list", ConsoleTest::Ports::kLine, 1}),
    NameFromWhat());

// Start-up stores a position when the fader clamps a stored one out of range, and finds its
// store refused even for an unchanged value when the file itself is read-only. Either way the
// window comes up whole: every label, tag and position of the page, the page availability and
// the open, with the error shown once.
struct FailedStartUpWriteRow {
  const char* what;
  int page;
  int storedFirst;    // the stored position of the page's first channel
  int expectedFirst;  // where its fader ends up
  // False leaves the file's own permission alone, so that the refusal comes from the directory;
  // true takes the write permission from the file as well.
  bool readOnlyFile;
};

void PrintTo(const FailedStartUpWriteRow& row, std::ostream* out) { *out << row.what; }

class FailedStartUpWriteTest : public ConsoleTest,
                               public ::testing::WithParamInterface<FailedStartUpWriteRow> {};

// A fader's tag is its channel number. Reading the tags in bank order lets one comparison with
// TagsFrom catch a fader that a failed store left on another page's channel.
std::vector<int> Tags(const TForm1& form) {
  std::vector<int> tags;
  for (const Fader* fader : form.Faders) tags.push_back(fader->Tag());
  return tags;
}

std::vector<int> TagsFrom(int first) {
  std::vector<int> tags;
  for (int i = 0; i < 16; ++i) tags.push_back(first + i);
  return tags;
}

// The first fader's store fails in the middle of the load, so the proof lies in what comes after
// it: the other tags, the last fader's 100, the page availability and the open port. In the second
// row first is 16 * 1 + 1 = 17, and its stored 300 is clamped to 255.
TEST_P(FailedStartUpWriteTest, ShowsTheErrorOnceAndFinishesStartUp) {
  const FailedStartUpWriteRow& row = GetParam();
  const int first = 16 * row.page + 1;
  Store(config::kDmxConnect, config::kPage, row.page);
  // Index 0 is 96 channels, which enables six pages instead of the default 32, so a skipped
  // availability step would show.
  Store(config::kDmxConnect, config::kChannelCountIndex, 0);
  StoreChannel(first, row.storedFirst);
  StoreChannel(first + 15, 100);
  // Root ignores the permission; there the read-only mount refuses the file's opening for write.
  if (row.readOnlyFile)
    std::filesystem::permissions(config_path_, std::filesystem::perms::owner_read);
  // The stores and the permission change above have to be finished by now, since from here on the
  // directory is meant to refuse writes.
  const ReadOnlyDirectory readOnly(config_path_.parent_path());
  if (!readOnly.refuses_writes()) GTEST_SKIP() << "no way to make a directory read-only here";
  const QString error = QString::fromStdString("Unable to write to " + config_path_.string() + ".");

  Start();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, error);
  EXPECT_EQ(boxes_[0].title, "DMX512Lumoset");
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(CheckedPages(), std::vector<int>{row.page});
  EXPECT_EQ(form_->CurrentPage, row.page);
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(first));
  EXPECT_EQ(Tags(*form_), TagsFrom(first));
  std::vector<int> positions(16, 255);
  positions.front() = row.expectedFirst;
  positions.back() = 100;
  EXPECT_EQ(FaderPositions(), positions);
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_TRUE(form_->Comm1->IsOpen());
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});
  EXPECT_TRUE(LineStaysQuiet());

  // Nothing is being stored, and every move says so; each sends its page's channel.
  for (const int position : {50, 60}) {
    // The error shown once belongs to the load; afterwards each move reports its own failure.
    // Position 50 gives level 255 - 50 = 205 and 60 gives 195, both on the second fader's channel,
    // first + 1, and both frames go out although neither position is stored.
    const std::vector<ShownBox> boxes =
        RunDismissingBoxes([this, position] { form_->Faders[1]->SetPosition(position); });
    ASSERT_EQ(boxes.size(), 1u) << position;
    EXPECT_EQ(boxes[0].text, error);
  }
  EXPECT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(first + 1, 205), SetChannel(first + 1, 195)}));

  Quit();
  EXPECT_EQ(boxes_.size(), 1u) << "shut-down stops at its first failed write";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedStartUpWriteTest,
    ::testing::Values(FailedStartUpWriteRow{"clamped while restoring the faders", 0, -20, 0, false},
                      FailedStartUpWriteRow{"clamped while loading the saved page", 1, 300, 255,
                                            false},
                      FailedStartUpWriteRow{"saved page 3 in a read-only file", 2, 10, 10, true}),
    NameFromWhat());

// A page switch whose stores fail still shows the whole page, and the error once.
TEST_F(ConsoleTest, PageSwitchInAReadOnlyFileLoadsTheWholePage) {
  // Channels 33 and 48 are the first and last of page index 2. The first fader meets the refused
  // store, and the last one's 20 shows that the load went on to the end.
  StoreChannel(33, 10);
  StoreChannel(48, 20);
  std::filesystem::permissions(config_path_, std::filesystem::perms::owner_read);
  const ReadOnlyDirectory readOnly(config_path_.parent_path());
  if (!readOnly.refuses_writes()) GTEST_SKIP() << "no way to make a directory read-only here";
  Start();
  ASSERT_TRUE(boxes_.empty()) << "page 1 is at rest: nothing to store";

  const std::vector<ShownBox> boxes =
      RunDismissingBoxes([this] { form_->RadioButtons[2]->click(); });

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(33));
  EXPECT_EQ(Tags(*form_), TagsFrom(33));
  std::vector<int> positions(16, 255);
  positions.front() = 10;
  positions.back() = 20;
  EXPECT_EQ(FaderPositions(), positions);
}

TEST_F(ConsoleTest, FailedWriteOfAFaderMoveComesAfterItsFrame) {
  // A path under a regular file can be written by nobody, root included.
  const std::filesystem::path plainFile = config_path_.parent_path() / "plain-file";
  std::ofstream(plainFile) << "not a directory\n";
  // Has to be set before Start. Reading under a regular file finds nothing, so the faders rest at
  // 255 as with a missing file, and the failure waits for the first write.
  config_path_ = plainFile / "Config.ini";
  Start();
  ASSERT_TRUE(boxes_.empty()) << "start-up had nothing to write";

  // Position 100 gives level 155, which is sent and logged even though the store is refused: the
  // light follows the fader with no file to write to.
  const std::vector<ShownBox> boxes =
      RunDismissingBoxes([this] { form_->Faders[0]->SetPosition(100); });

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("Unable to write to " + config_path_.string() + "."));
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(1, 155)});
  EXPECT_EQ(LogLines().last(), SentLine(SetChannel(1, 155)));
}

}  // namespace
