#pragma once
// The real window over a pseudo-terminal pair: Config.ini prepared in a temporary directory,
// start-up and shut-down as the entry point runs them, and the frames that reach the far end of
// the line, decoded, with the moment each arrived. The far end is strict: a frame that arrives
// and that no check of the test was shown fails the test at its end.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tform1.h"
#include "protocol/hex.h"
#include "tests/app/test_support.h"
#include "tests/support/expected_frame.h"
#include "tests/support/milliseconds.h"
#include "tests/support/test_names.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

class EditableSelector;

using Clock = std::chrono::steady_clock;

struct ArrivedFrame {
  Bytes raw;
  Clock::time_point time;  // when the read that completed it returned
};

// The frames of a recording, decoded chunk by chunk.
std::vector<ArrivedFrame> DecodeLine(const std::vector<ReceivedChunk>& chunks);
std::vector<Bytes> RawFrames(const std::vector<ArrivedFrame>& frames);

inline Bytes SetChannel(int channel, int level) { return ExpectedSetChannelFrame(channel, level); }

// The log line of a sent frame.
QString SentLine(const Bytes& frame);

// "first" ... "first + 15": the fader labels of the page that starts at channel first.
QStringList LabelsFrom(int first);

// Pages 1..count enabled, the others disabled.
std::vector<bool> FirstPagesEnabled(int count);

// The user picks item index from the drop-down list of selector.
void Pick(EditableSelector* selector, int index);

class ConsoleTest : public ::testing::Test {
 public:
  enum class Ports { kLine, kNone };

 protected:
  // Config.ini holds the fastest pacing (10 ms), so that start-ups and page switches are short.
  ConsoleTest();

  // Config.ini as another run (or the user) left it; names in UTF-8.
  void Store(std::string_view section, std::string_view key, int value);
  void StoreChannel(int channel, int position);
  // The value's bytes exactly as given, whatever they hold.
  void StoreRaw(std::string_view section, std::string_view key, std::string_view bytes);
  // Nothing when the entry is missing or holds no text.
  std::optional<std::string> StoredText(std::string_view section, std::string_view key) const;
  // -999 when the entry is missing.
  int Stored(std::string_view section, std::string_view key, int default_value = -999) const;
  int StoredChannel(int channel) const;
  std::string ConfigBytes() const;

  // Start-up as the entry point runs it: the window is built, FormCreate runs with every
  // message box recorded and dismissed (boxes_), then the window is shown. The port list holds
  // the pseudo-terminal as port 0, or nothing.
  void Start(Ports ports = Ports::kLine);
  // The user closes the window: FormDestroy runs (boxes recorded), then the window is gone and
  // the port released.
  void Quit();

  // Waits until count frames have arrived, then returns every frame that has arrived since the
  // fixture was built; the test has seen them.
  std::vector<ArrivedFrame> AwaitFrames(std::size_t count);
  // Once every frame the windows logged as sent has arrived: none beyond those the test has
  // seen. No quiet period: the log says how many frames the link took.
  bool NothingMoreSent();
  void TearDown() override;

  QStringList LogLines() const;
  QStringList FaderLabelTexts() const;
  std::vector<int> FaderPositions() const;
  std::vector<bool> PageButtonsEnabled() const;
  // The index of every checked page button.
  std::vector<int> CheckedPages() const;

  QTemporaryDir directory_;
  std::filesystem::path config_path_;
  PseudoTerminal line_;
  LineRecorder recorder_{line_};
  std::unique_ptr<TForm1> form_;
  std::vector<ShownBox> boxes_;

 private:
  // Frames the link took, by the log lines of the window and of the ones closed before it.
  std::size_t FramesSent() const;
  // Every frame that has arrived once count have (or, for a hang, once the watchdog gives up).
  std::vector<ArrivedFrame> WaitForFrames(std::size_t count);
  // Every frame sent once it has arrived (or, for a hang, once the watchdog gives up).
  std::vector<ArrivedFrame> AwaitSentFrames();

  std::size_t frames_seen_ = 0;
  std::size_t sent_by_closed_windows_ = 0;
};

// Section and key names of Config.ini as the tests spell them (UTF-8). Written out here again
// on purpose: they are the file's format, so a slip in the console's own names must fail a test.
namespace config {
inline constexpr std::string_view kConnect = "Connect";
inline constexpr std::string_view kPortIndex = "电脑串口";
inline constexpr std::string_view kBaudIndex = "波特率";
inline constexpr std::string_view kPortName = "串口名称";
inline constexpr std::string_view kTypedBaudRate = "自定波特率";
inline constexpr std::string_view kDmxConnect = "DMXConnect";
inline constexpr std::string_view kChannelCountIndex = "通道数";
inline constexpr std::string_view kBreakIndex = "Break时间";
inline constexpr std::string_view kMarkAfterBreakIndex = "Mark After Break时间";
inline constexpr std::string_view kPage = "控制栏页面";
inline constexpr std::string_view kDmxControl = "DMXControl";
}  // namespace config
