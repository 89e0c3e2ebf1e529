// What counts as the port being there again, and the watch that looks for it.
#include "serial/port_presence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "serial/reconnect_watch.h"
#include "tests/serial/hand_look_timer.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"
#include "tools/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;

TEST(PortPresence, TellsADeviceFromWhatIsNoPort) {
  const ScratchDirectory scratch;
  const PseudoTerminal line;
  const fs::path link = scratch.path() / "link";
  const fs::path dangling = scratch.path() / "dangling";
  const fs::path plain = scratch.path() / "plain";
  fs::create_symlink(line.path(), link);
  fs::create_symlink(scratch.path() / "gone", dangling);
  {
    std::FILE* file = std::fopen(plain.c_str(), "w");
    std::fclose(file);
  }

  struct Row {
    std::string name;
    bool present;
  } rows[] = {
      {line.path(), true},         // the device itself
      {link.string(), true},       // a link to it, as the emulator makes
      {"null", true},              // a short name stands for /dev/null here
      {dangling.string(), false},  // a link whose device went away
      {plain.string(), false},     // a file is no port
      {(scratch.path() / "none").string(), false},
      {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsPortPresent(QString::fromStdString(row.name)), row.present) << row.name;
  }
}

TEST(ReconnectWatch, SaysSoAtEveryLookWhileThePortIsThereUntilStopped) {
  bool present = false;
  QString asked;
  int asks = 0;
  auto owned_timer = std::make_unique<HandLookTimer>();
  HandLookTimer& timer = *owned_timer;
  ReconnectWatch watch(
      [&](const QString& name) {
        asked = name;
        ++asks;
        return present;
      },
      std::move(owned_timer));
  int told = 0;
  QObject::connect(&watch, &ReconnectWatch::PortPresent, [&] { ++told; });

  watch.Start(QStringLiteral("ttyUSB0"));
  EXPECT_TRUE(watch.IsWatching());
  EXPECT_EQ(timer.IntervalMs(), ReconnectWatch::kIntervalMs);
  EXPECT_EQ(asks, 0) << "a look before the first interval";
  for (int look = 0; look < 3; ++look) timer.Pass();
  EXPECT_EQ(asks, 3);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(asked, QStringLiteral("ttyUSB0"));

  present = true;
  timer.Pass();
  timer.Pass();  // a reopen that failed gets another chance at the next look
  EXPECT_EQ(told, 2);

  // A line whose device stayed: the same looks, further apart, for the name given last.
  watch.StartRetrying(QStringLiteral("ttyUSB1"));
  EXPECT_EQ(timer.IntervalMs(), ReconnectWatch::kRetryIntervalMs);
  timer.Pass();
  EXPECT_EQ(told, 3);
  EXPECT_EQ(asked, QStringLiteral("ttyUSB1"));

  watch.Stop();
  EXPECT_FALSE(watch.IsWatching());
  const int asks_at_stop = asks;
  for (int look = 0; look < 3; ++look) timer.Pass();
  EXPECT_EQ(asks, asks_at_stop);
  EXPECT_EQ(told, 3);
}

// The real timer: the first look comes by itself, one interval on.
TEST(ReconnectWatch, LooksByItselfOnATimer) {
  ReconnectWatch watch([](const QString&) { return true; });
  QEventLoop loop;
  QObject::connect(&watch, &ReconnectWatch::PortPresent, &loop, &QEventLoop::quit);
  QTimer::singleShot(30'000, &loop, &QEventLoop::quit);  // a hang watchdog only
  QSignalSpy told(&watch, &ReconnectWatch::PortPresent);
  watch.Start(QStringLiteral("ttyUSB0"));
  loop.exec();
  EXPECT_GE(told.count(), 1);
  watch.Stop();
  EXPECT_FALSE(watch.IsWatching());
}

}  // namespace
