// The activity log as it grows: the cost of one append (and of the repaint the event loop does
// after it) at 1,000, 100,000 and 1,000,000 lines, and resident memory per 100,000 lines.
// The log is the real window's Memo1, shown offscreen, and every line is a set-channel line as
// the console writes it.
#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "app/console_main.h"
#include "app/tform1.h"
#include "bench/offscreen_arguments.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "protocol/frames.h"
#include "protocol/hex.h"
#include "tests/support/process_memory.h"
#include "tests/support/scratch_directory.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSamples = 1000;  // appends timed at each size
constexpr double kGoalRatio = 2.0;

double Microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

QString LogLine(int channel) {
  return FrameSentLine(SetChannelFrame(channel % 512 + 1, channel % 256));
}

struct AppendCost {
  double append_us;   // AppendLogLine alone
  double repaint_us;  // the event loop's pass after it
};

// Median cost of one append while the log holds about lines lines.
AppendCost MeasureAt(QPlainTextEdit& log, int& lines) {
  std::vector<double> append_us;
  std::vector<double> repaint_us;
  for (int i = 0; i < kSamples; ++i, ++lines) {
    const QString line = LogLine(lines);
    const Clock::time_point start = Clock::now();
    AppendLogLine(log, line);
    const Clock::time_point appended = Clock::now();
    QCoreApplication::processEvents();
    append_us.push_back(Microseconds(appended - start));
    repaint_us.push_back(Microseconds(Clock::now() - appended));
  }
  return {Median(append_us), Median(repaint_us)};
}

void FillTo(QPlainTextEdit& log, int& lines, int target) {
  for (; lines < target; ++lines) AppendLogLine(log, LogLine(lines));
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  ScratchDirectory directory;
  FormEnvironment environment;
  environment.list_ports = [] { return QStringList(); };
  environment.config_path = directory.path() / "Config.ini";
  TForm1 form(std::move(environment));  // no start-up: the log alone is measured
  form.show();
  QCoreApplication::processEvents();
  QPlainTextEdit& log = *form.Memo1;

  int lines = 0;
  std::vector<int> sizes = {1'000, 100'000, 1'000'000};
  std::vector<AppendCost> costs;
  long rss_at_100k = 0;
  long rss_at_1m = 0;
  for (const int size : sizes) {
    const Clock::time_point start = Clock::now();
    FillTo(log, lines, size - kSamples / 2);
    std::fprintf(stderr, "log: filled to %d lines in %.1f s\n", lines,
                 Microseconds(Clock::now() - start) / 1e6);
    if (size == 100'000) rss_at_100k = ResidentKib("VmRSS");
    if (size == 1'000'000) rss_at_1m = ResidentKib("VmRSS");
    costs.push_back(MeasureAt(log, lines));
    std::fprintf(stderr, "log: at %d lines append %.1f us, repaint after it %.1f us\n", size,
                 costs.back().append_us, costs.back().repaint_us);
  }
  const auto total = [](const AppendCost& cost) { return cost.append_us + cost.repaint_us; };
  std::string measured;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string size = sizes[i] >= 1'000'000 ? std::to_string(sizes[i] / 1'000'000) + "M"
                                                   : std::to_string(sizes[i] / 1000) + "k";
    measured += (i ? ", " : "") + size + ": " + Fixed(costs[i].append_us, 0) + "+" +
                Fixed(costs[i].repaint_us, 0) + " us";
  }
  const double ratio = total(costs.back()) / total(costs.front());
  PrintRow({"Log: one append + repaint, at 1k / 100k / 1M lines", measured,
            "1M within " + Fixed(kGoalRatio, 0) + "x of 1k", Fixed(ratio, 2) + "x",
            Met(ratio <= kGoalRatio)});
  const double per_100k_mb = (rss_at_1m - rss_at_100k) / 9.0 / 1024.0;
  PrintRow(
      {"Log: resident memory per 100,000 lines", Fixed(per_100k_mb, 1) + " MB", "-", "-", kNoGoal});
  return 0;
}
