// One million frames through the fader handler at pacing 0 ms, with the log on and the port
// open on a pseudo-terminal whose far end keeps up and checks every frame. script/soak runs it
// under AddressSanitizer with LeakSanitizer on, so that a leak fails the run at its end.
// Memory: the growth over the run is set against the log's length; then the log is cleared
// and a fifth as many frames again must not grow the process further, as they would if
// anything but the log kept memory per frame.
//   frame_soak [frames]
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/console_main.h"
#include "app/fader.h"
#include "app/link_texts.h"
#include "console/settings_keys.h"
#include "settings/ini_file.h"
#include "tests/faults/started_window.h"
#include "tests/soak/counting_reader.h"
#include "tests/soak/settings_directory.h"
#include "tests/support/expected_frame.h"
#include "tests/support/process_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Move n sets fader n % 16, each time to another position (never 255, where start-up leaves
// them), so that every frame differs from the one before on its channel.
struct Move {
  int fader;
  int position;
};
Move MoveNumber(std::uint64_t n) {
  const int fader = static_cast<int>(n % TForm1::kFaderCount);
  return {fader, static_cast<int>((n / TForm1::kFaderCount * 37 + fader) % 255)};
}
Bytes FrameOf(std::uint64_t n) {
  const Move move = MoveNumber(n);
  return ExpectedSetChannelFrame(move.fader + 1, 255 - move.position);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Mib(long kib) { return kib / 1024.0; }

class Soak {
 public:
  Soak(TForm1& form, const CountingReader& reader) : form_(form), reader_(reader) {}

  // Moves next_ .. next_ + count - 1 through the fader handler; false on any message box.
  bool Run(std::uint64_t count, bool progress) {
    const auto start = Clock::now();
    const std::vector<ShownBox> boxes = RunDismissingBoxes([&] {
      for (std::uint64_t i = 0; i < count; ++i, ++next_) {
        const Move move = MoveNumber(next_);
        form_.Faders[move.fader]->SetPosition(move.position);
        // The program returns to the event loop after every user action.
        if (next_ % 100 == 0) QCoreApplication::processEvents();
        if (progress && (i + 1) % 100000 == 0) {
          std::printf("  %8llu frames  %6.1f s  resident %7.1f MiB  log %d lines\n",
                      static_cast<unsigned long long>(i + 1), Seconds(Clock::now() - start),
                      Mib(ResidentKib("VmRSS")), form_.Memo1->document()->blockCount());
          std::fflush(stdout);
        }
      }
    });
    QCoreApplication::processEvents();
    elapsed_ = Clock::now() - start;
    if (!boxes.empty()) std::printf("message box: %s\n", DescribeBoxes(boxes).c_str());
    return boxes.empty();
  }

  bool AllArrived() const {
    if (reader_.WaitForFrames(next_, std::chrono::seconds(120)) && reader_.frames() == next_) {
      return true;
    }
    std::printf("%llu of %llu frames arrived\n", static_cast<unsigned long long>(reader_.frames()),
                static_cast<unsigned long long>(next_));
    return false;
  }

  Clock::duration elapsed() const { return elapsed_; }

 private:
  TForm1& form_;
  const CountingReader& reader_;
  std::uint64_t next_ = 0;
  Clock::duration elapsed_{};
};

int RunSoak(std::uint64_t frames, const SettingsDirectory& directory) {
  PseudoTerminal line;
  CountingReader reader(line, FrameOf);
  const std::filesystem::path config = directory.path() / "Config.ini";
  // A typed rate of 4 Mbaud: each frame waits for the one before to leave the line, 20 us here,
  // so that the soak measures the console rather than the wire.
  IniFile(config).WriteSettings(
      {{settings_keys::kDmxConnect, settings_keys::kMarkAfterBreakIndex, -1},
       {settings_keys::kConnect, settings_keys::kBaudIndex, -1},
       {settings_keys::kConnect, settings_keys::kTypedBaudRate, std::string("4000000")}});
  FormEnvironment environment;
  environment.list_ports = [path = QString::fromStdString(line.path())] {
    return QStringList{path};
  };
  environment.config_path = config;
  StartedWindow started = StartWindow(std::move(environment));
  TForm1& form = *started.form;
  if (!started.boxes.empty() || form.BtnSwitch->text() != QString::fromUtf8(kCaptionClosePort)) {
    std::printf("start-up failed: %s\n", DescribeBoxes(started.boxes).c_str());
    return 1;
  }
  QPlainTextEdit& log = *form.Memo1;

  Soak soak(form, reader);
  constexpr std::uint64_t kWarmUp = 1000;  // first allocations of the log, the port, the file
  if (!soak.Run(kWarmUp, false) || !soak.AllArrived()) return 1;
  const long resident_before = ResidentKib("VmRSS");
  const int lines_before = log.document()->blockCount();

  std::printf("%llu frames, settings on %s:\n", static_cast<unsigned long long>(frames),
              directory.on_tmpfs() ? "a tmpfs" : "the disk");
  if (!soak.Run(frames, true) || !soak.AllArrived()) return 1;
  const long resident_full = ResidentKib("VmRSS");
  const int lines = log.document()->blockCount() - lines_before;
  const auto characters = log.document()->characterCount();
  const double seconds = Seconds(soak.elapsed());
  const int undo_steps = log.document()->availableUndoSteps();

  form.Button2->click();  // the operator clears the log
  if (!soak.Run(frames / 5, false) || !soak.AllArrived()) return 1;
  const long resident_after_clear = ResidentKib("VmRSS");

  const long growth = resident_full - resident_before;
  const long regrowth = resident_after_clear - resident_full;
  std::printf("\n");
  std::printf("frames sent and checked at the far end  %llu, none wrong: %s\n",
              static_cast<unsigned long long>(reader.frames()), reader.wrong() == 0 ? "yes" : "NO");
  std::printf("time per frame                          %.1f us (%.0f frames/s)\n",
              seconds * 1e6 / static_cast<double>(frames), static_cast<double>(frames) / seconds);
  std::printf("log                                     %d lines, %lld characters, %d undo steps\n",
              lines, static_cast<long long>(characters), undo_steps);
  std::printf("resident memory before / after          %.1f / %.1f MiB\n", Mib(resident_before),
              Mib(resident_full));
  std::printf("growth per log line                     %.0f bytes (text %.0f bytes as UTF-16)\n",
              growth * 1024.0 / lines, 2.0 * static_cast<double>(characters) / lines);
  std::printf("after clearing the log, %llu frames more  %+.1f MiB\n",
              static_cast<unsigned long long>(frames / 5), Mib(regrowth));

  bool ok = reader.wrong() == 0;
  // What the log gave back is used again; anything else kept per frame would show here.
  const long slack = std::max(16L * 1024, growth / 10);
  if (regrowth > slack) {
    std::printf("FAIL: memory grew by %.1f MiB after the log was cleared\n", Mib(regrowth));
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t frames = argc > 1 ? std::stoull(argv[1]) : 1000000;
  const SettingsDirectory directory;  // before the first thread
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int status = 1;
  {
    QApplication application(argc, argv);
    SetUpApplication();
    status = RunSoak(frames, directory);
  }
  std::printf("%s\n", status == 0 ? "soak passed" : "soak FAILED");
  return status;
}
