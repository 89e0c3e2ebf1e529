// Start-up and shut-down as a round trip through Config.ini: start-up restores what the last
// run saved without sending anything, and ends by opening the port; closing the window saves
// the selections and the page.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/page_button.h"
#include "serial/serial_link.h"
#include "tests/app/console_fixture.h"
#include "tests/app/read_only_directory.h"

namespace {

const QString kPortOpened = QString::fromUtf8("成功连接打开串口");
const QString kOpenCaption = QString::fromUtf8("打开串口");
const QString kCloseCaption = QString::fromUtf8("关闭串口");

TEST_F(ConsoleTest, FreshStartShowsTheDefaultsAndCreatesTheFileAtTheFirstWrite) {
  // Without a file, each value below is the program's own default, and the later existence check
  // can tell reading from writing.
  std::filesystem::remove(config_path_);
  Start();

  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(std::filesystem::exists(config_path_)) << "start-up only reads";
  EXPECT_EQ(form_->ComboBox6->ItemIndex(), 0);
  EXPECT_EQ(form_->Comm1->CommName(), QString::fromStdString(line_.path()));
  EXPECT_EQ(form_->ComboBox7->Text(), "9600");
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, 9600);
  EXPECT_EQ(form_->ComboBox2->Text(), "512");
  EXPECT_EQ(form_->ComboBox4->Text(), "90us");
  EXPECT_EQ(form_->ComboBox5->Text(), "30us");
  // 8-N-1 (selector indexes).
  EXPECT_EQ(form_->Comm1->Settings().parity, 0);
  EXPECT_EQ(form_->Comm1->Settings().byte_size, 3);
  EXPECT_EQ(form_->Comm1->Settings().stop_bits, 0);
  EXPECT_FALSE(form_->Comm1->Settings().outx_xon_xoff_flow);
  EXPECT_FALSE(form_->Comm1->Settings().inx_xon_xoff_flow);
  EXPECT_EQ(CheckedPages(), std::vector<int>{0});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(1));
  // 255 is the resting position of a fader, which stands for level 0 on the line.
  EXPECT_EQ(FaderPositions(), std::vector<int>(16, 255));
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(32));
  // The port, opened at once.
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});
  EXPECT_TRUE(NothingMoreSent());

  // A frame carries 255 minus the position: 254 is stored as it is and goes out as level 1. This
  // first store is also what creates Config.ini.
  form_->Faders[0]->SetPosition(254);
  EXPECT_EQ(StoredChannel(1), 254);
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(1, 1)});

  Quit();
  EXPECT_TRUE(boxes_.empty());
  // The saved values are list indexes, not the texts shown: baud index 4 is the 9600 seen above,
  // channel count index 2 is 512, and mark index 2 is 30us.
  EXPECT_EQ(Stored(config::kConnect, config::kPortIndex), 0);
  EXPECT_EQ(Stored(config::kConnect, config::kBaudIndex), 4);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kChannelCountIndex), 2);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kBreakIndex), 0);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kMarkAfterBreakIndex), 2);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 0);
}

TEST_F(ConsoleTest, SavedPageIndex5ComesBackWithItsPositionsAndNothingIsSent) {
  Start();
  // The page click adds no frame, because the channels of that page are still at rest. The three
  // frames awaited below come from the two fader moves and the pick of the break.
  form_->RadioButtons[5]->click();
  form_->Faders[0]->SetPosition(0);
  form_->Faders[15]->SetPosition(128);
  Pick(form_->ComboBox4, 3);
  // Closing the port discards what the far end has not read yet.
  ASSERT_EQ(AwaitFrames(3).size(), 3u);
  Quit();
  ASSERT_EQ(Stored(config::kDmxConnect, config::kPage), 5);
  // The recorder keeps counting across both runs, so an equal byte count after the second start
  // means the restored positions were not sent again. The file's bytes are taken for the same
  // comparison on the storage side.
  const std::size_t sent_before = recorder_.ByteCount();
  const std::string saved_file = ConfigBytes();

  Start();

  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(CheckedPages(), std::vector<int>{5});
  EXPECT_EQ(form_->CurrentPage, 5);
  // Page index 5 begins at channel 16 * 5 + 1 = 81; faders 0 and 15 are therefore channels 81 and
  // 96.
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(81));
  std::vector<int> expected(16, 255);
  expected[0] = 0;
  expected[15] = 128;
  EXPECT_EQ(FaderPositions(), expected);
  EXPECT_EQ(form_->ComboBox4->ItemIndex(), 3);
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});
  EXPECT_TRUE(NothingMoreSent());
  EXPECT_EQ(recorder_.ByteCount(), sent_before);
  EXPECT_EQ(ConfigBytes(), saved_file) << "start-up writes nothing";
}

TEST_F(ConsoleTest, TypedPortAndRateSavedAtShutDownComeBackAndOpenWithoutABox) {
  Start(Ports::kNone);  // nothing listed: the port is typed
  ASSERT_EQ(boxes_.size(), 1u) << "the port error of an empty list";
  const QString path = QString::fromStdString(line_.path());
  form_->ComboBox6->setFocus();
  QTest::keyClicks(form_->ComboBox6, path);
  // Entry 0 is the one for typing a rate. Its text is selected first so that the digits replace it
  // instead of being added to it.
  Pick(form_->ComboBox7, 0);  // "输入"
  form_->ComboBox7->lineEdit()->selectAll();
  QTest::keyClicks(form_->ComboBox7, "250000");
  ASSERT_TRUE(RunDismissingBoxes([this] { form_->BtnSwitch->click(); }).empty());
  ASSERT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  Quit();
  // Index -1 records that the choice did not come from the list, and only then does the text
  // beside it count at the next start.
  EXPECT_EQ(Stored(config::kConnect, config::kPortIndex), -1);
  EXPECT_EQ(StoredText(config::kConnect, config::kPortName), line_.path());
  EXPECT_EQ(Stored(config::kConnect, config::kBaudIndex), -1);
  EXPECT_EQ(StoredText(config::kConnect, config::kTypedBaudRate), "250000");

  Start(Ports::kNone);

  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->ComboBox6->Text(), path);
  EXPECT_EQ(form_->ComboBox6->ItemIndex(), -1);
  EXPECT_EQ(form_->ComboBox7->Text(), "250000");
  EXPECT_EQ(form_->Comm1->Settings().baud_rate, 250000);
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});

  // A listed rate picked afterwards empties the typed one, so that it never comes back.
  form_->BtnSwitch->click();
  Pick(form_->ComboBox7, 4);
  Quit();
  EXPECT_EQ(Stored(config::kConnect, config::kBaudIndex), 4);
  EXPECT_EQ(StoredText(config::kConnect, config::kTypedBaudRate), "");
  EXPECT_EQ(StoredText(config::kConnect, config::kPortName), line_.path());
}

// Replacements of Config.ini (a rename onto its name) while action runs.
int ReplacementsDuring(const std::filesystem::path& config, const std::function<void()>& action) {
  // Non-blocking, so that the read loop below ends with an error once the queue is drained instead
  // of waiting for another event.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  // The directory is watched, not the file: a rename puts a new inode under the name, and a watch
  // on the old file would not report it. The watch must exist before the action; the kernel then
  // queues the events until they are read.
  EXPECT_GE(inotify_add_watch(watch, config.parent_path().c_str(), IN_MOVED_TO), 0);
  action();
  int replacements = 0;
  // Events are read in place through a cast, so the buffer needs the alignment of the event
  // structure.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t size; (size = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Other names moved into the directory are passed over; an event without a name has len 0
      // and must not be compared.
      if (event->len > 0 && config.filename() == event->name) ++replacements;
      // One read can return several events of different sizes. Each is the fixed header plus len
      // bytes of name, padding included, so the step has to be computed per event.
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  return replacements;
}

// A save that replaced the file once per value would count several renames here, and an
// interruption between them could leave a mix of old and new selections.
TEST_F(ConsoleTest, ShutDownSavesEverySelectionInOneReplacement) {
  Start();
  form_->RadioButtons[3]->click();
  Pick(form_->ComboBox2, 1);
  Pick(form_->ComboBox4, 5);
  // Two frames, one for each pick; turning to a page at rest sends none.
  ASSERT_EQ(AwaitFrames(2).size(), 2u);

  EXPECT_EQ(ReplacementsDuring(config_path_, [this] { Quit(); }), 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Stored(config::kConnect, config::kPortIndex), 0);
  EXPECT_EQ(Stored(config::kConnect, config::kBaudIndex), 4);
  // With a listed port and rate the typed texts are written empty, so no older typed value stays
  // beside a valid index.
  EXPECT_EQ(StoredText(config::kConnect, config::kPortName), "");
  EXPECT_EQ(StoredText(config::kConnect, config::kTypedBaudRate), "");
  EXPECT_EQ(Stored(config::kDmxConnect, config::kChannelCountIndex), 1);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kBreakIndex), 5);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kMarkAfterBreakIndex), 0);
  EXPECT_EQ(Stored(config::kDmxConnect, config::kPage), 3);
}

// What start-up makes of the typed texts as a file holds them ("$LINE": the test line's path).
struct TypedTextRow {
  // Names the test case and is what a failure prints.
  const char* what;
  ConsoleTest::Ports ports;
  int port_index;
  std::optional<std::string> port_name;  // the stored bytes; nothing: no entry
  int baud_index;
  std::optional<std::string> typed_rate;
  // May also hold "$LINE", which is replaced before the comparison.
  const char* shown_port;
  const char* shown_rate;
  const char* box;  // the box start-up ends with, or nullptr
};

void PrintTo(const TypedTextRow& row, std::ostream* out) { *out << row.what; }

constexpr char kPortError[] = "打开串口出错，请确定串口\n是否存在或者被占用！";
constexpr char kBaudWarning[] = "波特率设定有误\n 请重新输入";
constexpr ConsoleTest::Ports kNoPorts = ConsoleTest::Ports::kNone;

// Index -1 turns start-up to the typed text, while a valid index makes it ignore the text: the
// last row opens the line despite "/nowhere" and "1". An unusable text leaves its selector empty.
// When port and rate are both missing, only the baud warning appears, so the rate is judged before
// the port is opened.
const TypedTextRow kTypedTextRows[] = {
    {"typed port and rate", kNoPorts, -1, "$LINE", -1, "250000", "$LINE", "250000", nullptr},
    {"no typed texts, as the Windows program leaves the file", kNoPorts, -1, std::nullopt, -1,
     std::nullopt, "", "", kBaudWarning},
    {"no typed port", kNoPorts, -1, std::nullopt, 4, std::nullopt, "", "9600", kPortError},
    {"rate that is no number", kNoPorts, -1, "$LINE", -1, "fast", "$LINE", "", kBaudWarning},
    {"rate 0", kNoPorts, -1, "$LINE", -1, "0", "$LINE", "", kBaudWarning},
    {"port name too long", kNoPorts, -1, "/dev/" + std::string(300, 'x'), 4, std::nullopt, "",
     "9600", kPortError},
    {"port name with control characters", kNoPorts, -1, "/dev/\x01\x02", 4, std::nullopt, "",
     "9600", kPortError},
    {"port name not GBK", kNoPorts, -1, "/dev/\xFF\xFE", 4, std::nullopt, "", "9600", kPortError},
    {"texts beside list indexes are not used", ConsoleTest::Ports::kLine, 0, "/nowhere", 4, "1",
     "$LINE", "9600", nullptr},
};

class TypedTextTest : public ConsoleTest, public ::testing::WithParamInterface<TypedTextRow> {
 protected:
  // The table is built before any fixture exists, while the path of the line is known only to the
  // running test; hence the placeholder, used for both the stored and the expected text.
  std::string WithLine(const std::string& text) const {
    return text == "$LINE" ? line_.path() : text;
  }
};

TEST_P(TypedTextTest, StartUpRestoresOnlyWhatCanBeUsed) {
  const TypedTextRow& row = GetParam();
  // The file must be complete before Start, which reads it once on the way up.
  Store(config::kConnect, config::kPortIndex, row.port_index);
  Store(config::kConnect, config::kBaudIndex, row.baud_index);
  // A missing entry is a case of its own, so nothing is written for it, not even an empty text.
  if (row.port_name) {
    // Written as raw bytes, because some rows hold bytes that are no valid GBK and could not pass
    // through a text conversion.
    StoreRaw(config::kConnect, config::kPortName, WithLine(*row.port_name));
  }
  if (row.typed_rate) StoreRaw(config::kConnect, config::kTypedBaudRate, *row.typed_rate);

  Start(row.ports);

  EXPECT_EQ(form_->ComboBox6->Text(), QString::fromStdString(WithLine(row.shown_port)));
  EXPECT_EQ(form_->ComboBox7->Text(), QString::fromUtf8(row.shown_rate));
  if (row.box == nullptr) {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  } else {
    // Stops the test here if no box came, as the next line reads the first one.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QString::fromUtf8(row.box));
    EXPECT_EQ(form_->BtnSwitch->text(), kOpenCaption);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TypedTextTest, ::testing::ValuesIn(kTypedTextRows), NameFromWhat());

TEST_F(ConsoleTest, SavedNinetySixChannelsDisablePages7To32RightAfterStartUp) {
  Start();
  // Page index 9 starts at channel 16 * 9 + 1 = 145, beyond the 96 channels picked next. Those
  // fill 96 / 16 = 6 pages, so this page's own button is among the disabled ones.
  form_->RadioButtons[9]->click();
  Pick(form_->ComboBox2, 0);
  // The page shown stays, its button checked though disabled.
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));
  EXPECT_EQ(CheckedPages(), std::vector<int>{9});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(145));
  ASSERT_EQ(AwaitFrames(1).size(), 1u);  // before the close discards it
  Quit();

  Start();

  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));
  EXPECT_EQ(CheckedPages(), std::vector<int>{9});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(145));
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  // The recorder holds the frames of both runs, so finding this one alone shows that the second
  // start restored the count without sending it.
  const Bytes ninety_six{0xAC, 0x25, 0x26, 0x0B, 0x00, 0x0D};
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{ninety_six})
      << "only the pick of the first run";
}

struct StoredPageRow {
  const char* what;
  int page;
};

void PrintTo(const StoredPageRow& row, std::ostream* out) { *out << row.what; }

class StoredPageTest : public ConsoleTest, public ::testing::WithParamInterface<StoredPageRow> {};

// Valid page indexes are 0 to 31. The rows take one value from each side of that range.
TEST_P(StoredPageTest, OutsideTheStripFallsBackToPage1) {
  const int page = GetParam().page;
  Store(config::kDmxConnect, config::kPage, page);
  StoreChannel(1, 10);
  // For 40 this is channel 641, for -1 channel -15. The different values tell the two apart: a
  // first fader at 10 can only have been loaded from channel 1.
  StoreChannel(16 * page + 1, 20);  // what that page number would hold
  Start();

  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->CurrentPage, 0);
  EXPECT_EQ(CheckedPages(), std::vector<int>{0});
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(1));
  EXPECT_EQ(form_->Faders[0]->Position(), 10);
  EXPECT_TRUE(NothingMoreSent());

  // Shut-down saves the page actually shown, which replaces the unusable number in the file.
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
  int stored_port_index;
};

void PrintTo(const NoPortRow& row, std::ostream* out) { *out << row.what; }

class NoPortTest : public ConsoleTest, public ::testing::WithParamInterface<NoPortRow> {};

// With the test line listed, the only valid index is 0, so a stored 1 points past the end. The
// selector must then stay empty and not slip to another port, which would open a line nobody
// chose.
TEST_P(NoPortTest, StartUpEndsWithThePortErrorAndThePortClosed) {
  Store(config::kConnect, config::kPortIndex, GetParam().stored_port_index);
  Start(GetParam().ports);

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QString::fromUtf8("打开串口出错，请确定串口\n是否存在或者被占用！"));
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
  int stored_first;    // the stored position of the page's first channel
  int expected_first;  // where its fader ends up
  bool read_only_file;
};

void PrintTo(const FailedStartUpWriteRow& row, std::ostream* out) { *out << row.what; }

class FailedStartUpWriteTest : public ConsoleTest,
                               public ::testing::WithParamInterface<FailedStartUpWriteRow> {};

// A fader's tag is the channel number it drives, so wrong tags would send and store moves under
// another page's channels even if the labels looked right.
std::vector<int> Tags(const TForm1& form) {
  std::vector<int> tags;
  for (const Fader* fader : form.Faders) tags.push_back(fader->Tag());
  return tags;
}

// The tags expected of a page whose first channel is given: 33 gives 33 to 48.
std::vector<int> TagsFrom(int first) {
  std::vector<int> tags;
  for (int i = 0; i < 16; ++i) tags.push_back(first + i);
  return tags;
}

TEST_P(FailedStartUpWriteTest, ShowsTheErrorOnceAndFinishesStartUp) {
  const FailedStartUpWriteRow& row = GetParam();
  const int first = 16 * row.page + 1;
  Store(config::kDmxConnect, config::kPage, row.page);
  // Index 0 limits the window to six pages. Seeing just those enabled later shows that start-up
  // went on to this step after its failed write.
  Store(config::kDmxConnect, config::kChannelCountIndex, 0);
  StoreChannel(first, row.stored_first);
  // The last channel of the page gets a value of its own, so a load broken off at the failing
  // first channel would show up as 255 here instead of 100.
  StoreChannel(first + 15, 100);
  // Root ignores the permission; there the read-only mount refuses the file's opening for write.
  if (row.read_only_file)
    std::filesystem::permissions(config_path_, std::filesystem::perms::owner_read);
  // Everything the test stores, and the file's permission, must be set before this point, as the
  // directory takes no writes afterwards. The object is a named local so that it lasts through
  // start-up, the moves and shut-down.
  const ReadOnlyDirectory read_only(config_path_.parent_path());
  if (!read_only.refuses_writes()) GTEST_SKIP() << "no way to make a directory read-only here";
  const QString error = QString::fromStdString("Unable to write to " + config_path_.string() + ".");

  Start();

  // Several stores can fail during one start-up, yet they are reported together in a single box.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, error);
  EXPECT_EQ(boxes_[0].title, "DMX512Lumoset");
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(CheckedPages(), std::vector<int>{row.page});
  EXPECT_EQ(form_->CurrentPage, row.page);
  EXPECT_EQ(FaderLabelTexts(), LabelsFrom(first));
  EXPECT_EQ(Tags(*form_), TagsFrom(first));
  std::vector<int> positions(16, 255);
  positions.front() = row.expected_first;
  positions.back() = 100;
  EXPECT_EQ(FaderPositions(), positions);
  EXPECT_EQ(PageButtonsEnabled(), FirstPagesEnabled(6));
  EXPECT_EQ(form_->BtnSwitch->text(), kCloseCaption);
  EXPECT_TRUE(form_->Comm1->IsOpen());
  EXPECT_EQ(LogLines(), QStringList{kPortOpened});
  EXPECT_TRUE(NothingMoreSent());

  // Nothing is being stored, and every move says so; each sends its page's channel.
  for (const int position : {50, 60}) {
    const std::vector<ShownBox> boxes =
        RunDismissingBoxes([this, position] { form_->Faders[1]->SetPosition(position); });
    ASSERT_EQ(boxes.size(), 1u) << position;
    EXPECT_EQ(boxes[0].text, error);
  }
  EXPECT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(first + 1, 205), SetChannel(first + 1, 195)}));

  // Shut-down has several selections to save, but one box is enough: after the first refusal it
  // does not try the rest.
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
  // Channels 33 and 48 are the first and last of page index 2, so both ends of the page have
  // something to load.
  StoreChannel(33, 10);
  StoreChannel(48, 20);
  std::filesystem::permissions(config_path_, std::filesystem::perms::owner_read);
  const ReadOnlyDirectory read_only(config_path_.parent_path());
  if (!read_only.refuses_writes()) GTEST_SKIP() << "no way to make a directory read-only here";
  Start();
  // The file is already read-only here, but faders that stay at 255 do not try to store, so no
  // error comes before the switch.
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
  // Only faders that move send: those going from 255 to 10 and 20 give levels 245 and 235, and the
  // fourteen between them stay silent. Both frames leave although neither store succeeds.
  EXPECT_EQ(RawFrames(AwaitFrames(2)),
            (std::vector<Bytes>{SetChannel(33, 245), SetChannel(48, 235)}));
}

TEST_F(ConsoleTest, FailedWriteOfAFaderMoveComesAfterItsFrame) {
  // A path under a regular file can be written by nobody, root included.
  const std::filesystem::path plain_file = config_path_.parent_path() / "plain-file";
  std::ofstream(plain_file) << "not a directory\n";
  // The path is changed before Start, so the whole run uses it. Reading from it finds no file,
  // which counts as a fresh start and not as an error.
  config_path_ = plain_file / "Config.ini";
  Start();
  ASSERT_TRUE(boxes_.empty()) << "start-up had nothing to write";

  const std::vector<ShownBox> boxes =
      RunDismissingBoxes([this] { form_->Faders[0]->SetPosition(100); });

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("Unable to write to " + config_path_.string() + "."));
  // The frame goes out before the store is tried, so a refused write costs the saved position but
  // not the light: position 100 still arrives as level 155.
  EXPECT_EQ(RawFrames(AwaitFrames(1)), std::vector<Bytes>{SetChannel(1, 155)});
  EXPECT_EQ(LogLines().last(), SentLine(SetChannel(1, 155)));
}

}  // namespace
