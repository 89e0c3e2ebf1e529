/*
 * Runs the real window against a pseudo-terminal and sets two accounts of its sending against each
 * other: the sent lines in the window's log and the frames decoded from the recorder. A test
 * stores settings first, then calls Start, acts on form_, and calls AwaitFrames for what it
 * expects, which raises the mark frames_seen_. TearDown waits until as many frames have arrived as
 * were logged and fails for those past the mark. The Config.ini helpers open the file anew on each
 * call, so they see what the window has written.
 */
#include "tests/app/console_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/editable_selector.h"
#include "app/fader.h"
#include "app/handler_guard.h"
#include "app/page_button.h"
#include "protocol/frame_decoder.h"
#include "settings/ini_file.h"

namespace {

using namespace std::chrono_literals;

// How long frames may take to cross the line before the wait gives up (only a hang takes this
// long).
constexpr auto kArrivalTimeout = 30s;

std::size_t SentLineCount(const TForm1& form) {
  const QStringList lines = form.Memo1->toPlainText().split(u'\n');
  // SentLine without bytes gives the text to match at the start of a line, so other messages in
  // the log are not counted.
  return static_cast<std::size_t>(std::ranges::count_if(
      lines, [](const QString& line) { return line.startsWith(SentLine({})); }));
}

}  // namespace

std::vector<ArrivedFrame> DecodeLine(const std::vector<ReceivedChunk>& chunks) {
  // One decoder serves all the chunks: a frame split over two reads is completed by the second and
  // takes that chunk's time.
  FrameDecoder decoder;
  std::vector<ArrivedFrame> frames;
  for (const ReceivedChunk& chunk : chunks) {
    for (DecodedFrame& frame : decoder.Feed(chunk.bytes)) {
      frames.push_back({std::move(frame.raw), chunk.time});
    }
  }
  EXPECT_EQ(decoder.skipped_bytes(), 0u) << "bytes on the line that are no frame";
  return frames;
}

std::vector<Bytes> RawFrames(const std::vector<ArrivedFrame>& frames) {
  std::vector<Bytes> raw;
  for (const ArrivedFrame& frame : frames) raw.push_back(frame.raw);
  return raw;
}

QString SentLine(const Bytes& frame) {
  return QString::fromUtf8("【成功发送】︰") + QString::fromStdString(BytesToHexText(frame));
}

QStringList LabelsFrom(int first) {
  QStringList labels;
  for (int i = 0; i < TForm1::kFaderCount; ++i) labels << QString::number(first + i);
  return labels;
}

std::vector<bool> FirstPagesEnabled(int count) {
  std::vector<bool> enabled(TForm1::kPageCount, false);
  // count must not exceed kPageCount, as the index is not checked.
  for (int page = 0; page < count; ++page) enabled[page] = true;
  return enabled;
}

void Pick(EditableSelector* selector, int index) {
  // The index is set before the signal, so that a handler already reads the new choice.
  selector->SetItemIndex(index);
  emit selector->activated(index);  // what the drop-down reports for a pick
}

ConsoleTest::ConsoleTest()
    : config_path_(std::filesystem::path(directory_.path().toStdString()) / "Config.ini") {
  Store(config::kDmxConnect, config::kMarkAfterBreakIndex, 0);
}

void ConsoleTest::Store(std::string_view section, std::string_view key, int value) {
  IniFile(config_path_).WriteSettings({{section, key, value}});
}

void ConsoleTest::StoreChannel(int channel, int position) {
  Store(config::kDmxControl, "通道" + std::to_string(channel), position);
}

void ConsoleTest::StoreRaw(std::string_view section, std::string_view key, std::string_view bytes) {
  constexpr std::string_view kPlaceholder = "raw-value-placeholder";
  IniFile(config_path_).WriteSettings({{section, key, std::string(kPlaceholder)}});
  std::string file = ConfigBytes();
  // The entry is first written with plain ASCII text, then only those bytes are swapped in the
  // file. That way a test can plant values the text rules refuse to store, such as control
  // characters.
  file.replace(file.find(kPlaceholder), kPlaceholder.size(), bytes);
  std::ofstream(config_path_, std::ios::binary | std::ios::trunc) << file;
}

std::optional<std::string> ConsoleTest::StoredText(std::string_view section,
                                                   std::string_view key) const {
  return IniFile(config_path_).ReadString(section, key);
}

int ConsoleTest::Stored(std::string_view section, std::string_view key, int default_value) const {
  return IniFile(config_path_).ReadInteger(section, key, default_value);
}

int ConsoleTest::StoredChannel(int channel) const {
  return Stored(config::kDmxControl, "通道" + std::to_string(channel));
}

std::string ConsoleTest::ConfigBytes() const {
  std::ifstream file(config_path_, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void ConsoleTest::Start(Ports ports) {
  FormEnvironment environment;
  // Captured by value below, because the callback moves into the form and may outlive the locals
  // of this function.
  const QString path = QString::fromStdString(line_.path());
  // Never a port of the machine: the pseudo-terminal or nothing.
  environment.list_ports = [ports, path] {
    return ports == Ports::kLine ? QStringList{path} : QStringList();
  };
  environment.config_path = config_path_;
  form_ = std::make_unique<TForm1>(std::move(environment));
  // As the entry point runs it: a failure ends FormCreate and shows the error box.
  boxes_ = RunDismissingBoxes([this] { RunHandler(form_.get(), [this] { form_->FormCreate(); }); });
  form_->show();
}

void ConsoleTest::Quit() {
  // Counted while the log still exists; it is destroyed with the form, and FramesSent needs the
  // total over all windows.
  sent_by_closed_windows_ += SentLineCount(*form_);
  // Replaces the boxes recorded by Start, so a test has to check those before it quits.
  boxes_ = RunDismissingBoxes([this] {
    form_->close();
    form_.reset();
  });
}

std::vector<ArrivedFrame> ConsoleTest::WaitForFrames(std::size_t count) {
  const Clock::time_point deadline = Clock::now() + kArrivalTimeout;
  while (DecodeLine(recorder_.Chunks()).size() < count && Clock::now() < deadline) {
    // Wakes on the next byte or after 50 ms. The short limit also covers a byte that arrives
    // between the decoding above and ByteCount, which this wait would otherwise miss.
    recorder_.WaitForBytes(recorder_.ByteCount() + 1, 50ms);
  }
  return DecodeLine(recorder_.Chunks());
}

std::vector<ArrivedFrame> ConsoleTest::AwaitFrames(std::size_t count) {
  std::vector<ArrivedFrame> frames = WaitForFrames(count);
  // All frames returned count as seen, even beyond count: AwaitFrames(3) with 4 arrived sets the
  // mark to 4. The maximum keeps the mark from ever falling.
  frames_seen_ = std::max(frames_seen_, frames.size());
  return frames;
}

std::size_t ConsoleTest::FramesSent() const {
  return sent_by_closed_windows_ + (form_ ? SentLineCount(*form_) : 0);
}

std::vector<ArrivedFrame> ConsoleTest::AwaitSentFrames() {
  const std::size_t sent = FramesSent();
  std::vector<ArrivedFrame> frames = WaitForFrames(sent);
  // More frames than logged are let through here, because the callers compare the result with the
  // mark.
  EXPECT_GE(frames.size(), sent) << "frames logged as sent that never arrived";
  return frames;
}

// With 2 frames seen and a third logged, this waits for the third and returns false. The mark
// stays at 2, so TearDown reports that frame as well.
bool ConsoleTest::NothingMoreSent() { return AwaitSentFrames().size() == frames_seen_; }

void ConsoleTest::TearDown() {
  const std::vector<ArrivedFrame> frames = AwaitSentFrames();
  // Frames keep their order of arrival, so those from index frames_seen_ on are the ones no
  // AwaitFrames call returned.
  for (std::size_t i = frames_seen_; i < frames.size(); ++i) {
    ADD_FAILURE() << "a frame no check expected: " << BytesToHexText(frames[i].raw);
  }
}

QStringList ConsoleTest::LogLines() const {
  const QString text = form_->Memo1->toPlainText();
  // Splitting an empty string would give one empty line, so an empty log is answered separately.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QStringList ConsoleTest::FaderLabelTexts() const {
  QStringList texts;
  for (const QLabel* label : form_->Labels) texts << label->text();
  return texts;
}

std::vector<int> ConsoleTest::FaderPositions() const {
  std::vector<int> positions;
  for (const Fader* fader : form_->ScrollBars) positions.push_back(fader->Position());
  return positions;
}

std::vector<bool> ConsoleTest::PageButtonsEnabled() const {
  std::vector<bool> enabled;
  for (const PageButton* button : form_->RadioButtons) enabled.push_back(button->isEnabled());
  return enabled;
}

std::vector<int> ConsoleTest::CheckedPages() const {
  std::vector<int> checked;
  for (int page = 0; page < TForm1::kPageCount; ++page) {
    if (form_->RadioButtons[page]->isChecked()) checked.push_back(page);
  }
  return checked;
}
