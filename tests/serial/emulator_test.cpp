// The emulator as scripts use it: --log, one line per frame, running across closes and opens of
// the console's port, ending cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <optional>

#include "serial/serial_link.h"

namespace {

using namespace std::chrono_literals;

// Runs the emulator as a child process for the length of one test and hands out its standard
// output line by line.
class EmulatorProcess {
 public:
  EmulatorProcess() {
    process_.start(QStringLiteral(LUMOSET_EMULATOR), {QStringLiteral("--log")});
    process_.waitForStarted(10000);
  }
  ~EmulatorProcess() {
    // An assertion that fails leaves the test early with the child still running. It is killed and
    // waited for here, before process_ is destroyed.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  // The next line of its output, without the newline; nothing if none comes within timeout.
  std::optional<QString> NextLine(std::chrono::milliseconds timeout = 10s) {
    // The deadline is fixed once, so output that arrives without a newline does not restart the
    // wait: if half a line comes after 4 of 10 seconds, the next wait gets the remaining 6.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!process_.canReadLine()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The time left is checked first because waitForReadyRead takes -1 as no time limit.
      if (left <= 0ms || !process_.waitForReadyRead(static_cast<int>(left.count()))) {
        return std::nullopt;
      }
    }
    return QString::fromUtf8(process_.readLine()).trimmed();
  }

  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

struct LogLine {
  double seconds = 0;
  QString rest;  // frame bytes and meaning
};

// Splits at the first space: "0.5 AC 25" gives 0.5 and "AC 25". A first word that is no number
// fails the test but does not stop it.
LogLine Parse(const QString& line) {
  const qsizetype space = line.indexOf(u' ');
  bool number = false;
  LogLine parsed{line.left(space).toDouble(&number), line.mid(space + 1)};
  EXPECT_TRUE(number) << line.toStdString();
  return parsed;
}

TEST(EmulatorTest, LogsEachFrameAndOutlivesThePortBeingReopened) {
  EmulatorProcess emulator;
  // The device path comes before any log line, so it has to be read first.
  const std::optional<QString> path = emulator.NextLine();
  ASSERT_TRUE(path) << "no device named";
  ASSERT_TRUE(path->startsWith("/dev/")) << path->toStdString();

  SerialLink link;
  link.SetCommName(*path);
  link.Open();
  // 0x13 is channel 19 and 0x9B is level 155, as the expected line says. In the next frame 0x0D
  // stands both for the value, 13 for 130 us, and for the closing byte, so the first 0x0D must not
  // end the frame.
  ASSERT_TRUE(link.Write({0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D}));
  ASSERT_TRUE(link.Write({0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D}));
  std::vector<LogLine> lines;
  for (int i = 0; i < 2; ++i) {
    const std::optional<QString> line = emulator.NextLine();
    ASSERT_TRUE(line) << "line " << i;
    lines.push_back(Parse(*line));
  }
  EXPECT_EQ(lines[0].rest, "AC 25 26 0A 00 13 9B 0D set channel 19 to 155");
  EXPECT_EQ(lines[1].rest, "AC 25 26 0E 0D 0D break 130 us");
  EXPECT_LE(lines[0].seconds, lines[1].seconds);

  link.Close();
  link.Open();
  ASSERT_TRUE(link.Write({0xAC, 0x25, 0x26, 0x0C, 0x0D}));
  ASSERT_TRUE(link.Write({0x55}));
  const std::optional<QString> frame = emulator.NextLine();
  const std::optional<QString> garbage = emulator.NextLine();
  ASSERT_TRUE(frame && garbage);
  EXPECT_EQ(Parse(*frame).rest, "AC 25 26 0C 0D clear all");
  EXPECT_EQ(Parse(*garbage).rest, "bad bytes: 1 skipped");
  // Times must not start again from zero when the port is reopened.
  EXPECT_LE(lines[1].seconds, Parse(*frame).seconds);

  emulator.process().terminate();
  ASSERT_TRUE(emulator.process().waitForFinished(10000));
  // A process ended by an unhandled SIGTERM would report CrashExit, so this shows that the
  // emulator caught the signal and left by itself.
  EXPECT_EQ(emulator.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(emulator.process().exitCode(), 0);
}

}  // namespace
