// What counts as the port being there again, and the watch that looks for it.
#include "serial/port_presence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <string>

#include "serial/reconnect_watch.h"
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
  ReconnectWatch watch([&](const QString& name) {
    asked = name;
    return present;
  });
  int told = 0;
  QObject::connect(&watch, &ReconnectWatch::PortPresent, [&] { ++told; });
  // Runs the event loop for a few looks, or until told reaches count (a hang watchdog only).
  const auto run_events = [&](int count, int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const QMetaObject::Connection enough =
        QObject::connect(&watch, &ReconnectWatch::PortPresent, &loop, [&] {
          if (told >= count) loop.quit();
        });
    loop.exec();
    QObject::disconnect(enough);
    return told >= count;
  };

  watch.Start(QStringLiteral("ttyUSB0"));
  EXPECT_TRUE(watch.IsWatching());
  run_events(1, 3 * ReconnectWatch::kIntervalMs);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(asked, QStringLiteral("ttyUSB0"));

  present = true;
  ASSERT_TRUE(run_events(2, 30'000));  // a reopen that failed gets another chance at the next look
  watch.Stop();
  EXPECT_FALSE(watch.IsWatching());
  const int after_stop = told;
  run_events(after_stop + 1, 3 * ReconnectWatch::kIntervalMs);
  EXPECT_EQ(told, after_stop);
}

}  // namespace
