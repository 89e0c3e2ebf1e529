// Start-up: from the moment the process is spawned to the window's first paint, less the waits
// start-up makes on purpose (one pacing delay after each of the sixteen faders is loaded), and
// resident memory once the window sits idle; the same again with 100 looks in Looks.ini beside
// Config.ini, alternating with the runs without, for what the looks cost in memory.
//
// The launcher (no arguments) spawns this same executable again with "--window": that child
// starts exactly as the console's entry point does (QApplication, SetUpApplication,
// RunMainWindow), with the machine's port list plus a pseudo-terminal listed first, so the port
// opens at start-up, and a bench Config.ini. The child's only additions are a watcher that
// reports, through a pipe, the moment the first paint of the window has been flushed and, a
// second later, its resident memory; it then closes the window. The launcher takes its clock
// reading just before posix_spawn; both ends read the same monotonic clock.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/console_main.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/offscreen_arguments.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "serial/port_discovery.h"
#include "serial/serial_link.h"
#include "settings/looks_file.h"
#include "tests/support/process_memory.h"
#include "tests/support/scratch_directory.h"
#include "tools/pseudo_terminal.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;  // after one run that warms the page cache
constexpr int kStartUpWaitsMs = TForm1::kFaderCount * kBenchPacingMs;
constexpr double kGoalMs = 150;
constexpr double kGoalMb = 60;
constexpr int kLooksKept = 100;
constexpr double kGoalLooksMb = 2;
constexpr int kIdleMs = 1000;
// A child that has not reported by then is stuck (a box of start-up waiting for a click).
constexpr int kChildTimeoutMs = 30'000;

bool PortOpen() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<TForm1*>(window)) return form->Comm1->IsOpen();
  }
  return false;
}

long long Nanoseconds(Clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// Reports the end of the window's first paint and, after a second of idling, resident memory.
class FirstPaintWatcher : public QObject {
 public:
  explicit FirstPaintWatcher(int pipe) : pipe_(pipe) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && widget->window()->objectName() == QLatin1String("Form1")) {
        seen_ = true;
        // The whole window is painted and flushed in this one pass; the next pass comes after.
        QTimer::singleShot(0, [this] {
          Report("paint " + std::to_string(Nanoseconds(Clock::now())) + " open " +
                 std::to_string(PortOpen() ? 1 : 0));
          QTimer::singleShot(kIdleMs, [this] {
            Report("rss " + std::to_string(ResidentKib("VmRSS")));
            for (QWidget* window : QApplication::topLevelWidgets()) window->close();
          });
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report(const std::string& text) {
    const std::string line = text + "\n";
    if (::write(pipe_, line.data(), line.size()) < 0) std::perror("bench-startup: write");
  }
  int pipe_;
  bool seen_ = false;
};

int RunWindow(char* program, const std::string& config, const std::string& port, int pipe) {
  OffscreenArguments arguments(program);
  QApplication application(arguments.argc(), arguments.argv());
  FirstPaintWatcher watcher(pipe);
  application.installEventFilter(&watcher);
  SetUpApplication();
  FormEnvironment environment;
  const QString bench_port = QString::fromStdString(port);
  environment.list_ports = [bench_port] {
    QStringList ports;
    ListSerialPorts(ports);  // the machine's list is read (never opened), as start-up does
    ports.prepend(bench_port);
    return ports;
  };
  environment.config_path = config;
  return RunMainWindow(std::move(environment));
}

struct StartUp {
  double paint_ms = 0;
  long rss_kib = 0;
};

StartUp SpawnWindow(const std::string& program, const std::string& config,
                    const std::string& port) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const std::string write_end = std::to_string(pipe_ends[1]);
  std::vector<std::string> words = {program, "--window", config, port, write_end};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t child = 0;
  const Clock::time_point start = Clock::now();
  const int failed =
      ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (failed != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(failed));

  std::string received;
  char buffer[256];
  for (;;) {
    pollfd readable{pipe_ends[0], POLLIN, 0};
    if (::poll(&readable, 1, kChildTimeoutMs) == 0) {
      ::kill(child, SIGKILL);
      break;
    }
    const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  StartUp result;
  long long paint_ns = 0;
  int open = 0;
  if (std::sscanf(received.c_str(), "paint %lld open %d\nrss %ld", &paint_ns, &open,
                  &result.rss_kib) != 3 ||
      open != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the window did not report its start-up: " + received);
  }
  result.paint_ms = (paint_ns - Nanoseconds(start)) / 1e6;
  return result;
}

// kLooksKept looks, each of its own positions, as the console writes them.
void WriteLooks(const std::filesystem::path& directory) {
  LooksFile looks(directory / kLooksFileName);
  for (int look = 1; look <= kLooksKept; ++look) {
    LookPositions positions{};
    for (std::size_t i = 0; i < positions.size(); ++i) {
      positions[i] = static_cast<std::uint8_t>((look * 7 + static_cast<int>(i)) % 256);
    }
    looks.Save("场景" + std::to_string(look), positions);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--window") == 0) {
    return RunWindow(argv[0], argv[2], argv[3], std::atoi(argv[4]));
  }
  try {
    ScratchDirectory directory;
    const std::string config = (directory.path() / "Config.ini").string();
    WriteBenchConfig(config);
    ScratchDirectory looks_directory;
    const std::string looks_config = (looks_directory.path() / "Config.ini").string();
    WriteBenchConfig(looks_config);
    WriteLooks(looks_directory.path());
    PseudoTerminal line;
    const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    std::vector<double> over_waits_ms;
    std::vector<double> rss_mb;
    std::vector<double> looks_rss_mb;
    for (int run = 0; run <= kRuns; ++run) {
      const StartUp startup = SpawnWindow(program, config, line.path());
      const StartUp with_looks = SpawnWindow(program, looks_config, line.path());
      while (line.ReadAvailable()) {
      }  // start-up sends nothing; keep the line empty regardless
      if (run == 0) continue;
      over_waits_ms.push_back(startup.paint_ms - kStartUpWaitsMs);
      rss_mb.push_back(startup.rss_kib / 1024.0);
      looks_rss_mb.push_back(with_looks.rss_kib / 1024.0);
    }
    const double over = Median(over_waits_ms);
    const double rss = Median(rss_mb);
    std::fprintf(stderr, "start-up: %d runs, over the waits median %.1f ms (min %.1f, max %.1f)\n",
                 kRuns, over, Percentile(over_waits_ms, 0), Percentile(over_waits_ms, 1.0));
    PrintRow({"Start-up: spawn to first paint, less 16 x 10 ms waits (median of " +
                  std::to_string(kRuns) + ")",
              Fixed(over, 1) + " ms", "< " + Fixed(kGoalMs, 0) + " ms", Fixed(over / kGoalMs, 2),
              Met(over < kGoalMs)});
    PrintRow({"Start-up: resident memory at idle (VmRSS)", Fixed(rss, 1) + " MB",
              "< " + Fixed(kGoalMb, 0) + " MB", Fixed(rss / kGoalMb, 2), Met(rss < kGoalMb)});
    const double looks_more = Median(looks_rss_mb) - rss;
    std::fprintf(stderr, "start-up with %d looks: resident median %.1f MB, %.2f MB more\n",
                 kLooksKept, Median(looks_rss_mb), looks_more);
    PrintRow({"Start-up: resident memory with 100 looks, more than without (medians of " +
                  std::to_string(kRuns) + ")",
              Fixed(looks_more, 2) + " MB", "<= " + Fixed(kGoalLooksMb, 0) + " MB more",
              Fixed(looks_more / kGoalLooksMb, 2), Met(looks_more <= kGoalLooksMb)});
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-startup: %s\n", failure.what());
    return 1;
  }
  return 0;
}
