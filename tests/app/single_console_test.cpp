// One console per folder, with the real program started twice: a second start from the same
// folder brings the running console to the front and ends; another folder runs its own; a
// console killed outright, or one that is ending, leaves nothing that stops the next start.
#include "app/single_console.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include "console/settings_keys.h"
#include "settings/ini_file.h"
#include "tools/pseudo_terminal.h"

namespace {

constexpr int kWatchdogMs = 60000;  // a hang, not a slow machine

struct KillProcess {
  void operator()(QProcess* process) const {
    process->kill();
    process->waitForFinished(kWatchdogMs);
    delete process;
  }
};

// A portable folder: a copy of the program and a Config.ini that opens a pseudo-terminal.
class ConsoleFolder {
 public:
  ConsoleFolder() {
    const QString program = directory_.filePath(QStringLiteral("DMX512Lumoset"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(LUMOSET_CONSOLE_PROGRAM), program));
    namespace keys = settings_keys;
    IniFile config(directory_.filePath(QStringLiteral("Config.ini")).toStdString());
    const std::vector<IniFile::Setting> settings = {
        {keys::kConnect, keys::kPortIndex, -1}, {keys::kConnect, keys::kPortName, line_.path()}};
    config.WriteSettings(settings);
  }

  // What the guard of a killed console left in the temporary folder goes with the test.
  ~ConsoleFolder() {
    QFile::remove(LockFile());
    QFile::remove(QDir(QDir::tempPath()).filePath(SingleConsoleName(path())));
  }
  ConsoleFolder(const ConsoleFolder&) = delete;
  ConsoleFolder& operator=(const ConsoleFolder&) = delete;

  QString path() const { return directory_.path(); }
  QString LockFile() const {
    return QDir(QDir::tempPath()).filePath(SingleConsoleName(path()) + QStringLiteral(".lock"));
  }

  // Starts the program; the process is killed with the object, also when a test fails.
  std::unique_ptr<QProcess, KillProcess> Start() const {
    std::unique_ptr<QProcess, KillProcess> process(new QProcess);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QDir(path()).filePath(QStringLiteral("DMX512Lumoset")), QStringList());
    EXPECT_TRUE(process->waitForStarted(kWatchdogMs));
    return process;
  }

  // Waits until process holds the folder's lock, while it keeps running.
  bool HeldBy(QProcess& process) const {
    const QDeadlineTimer deadline(kWatchdogMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
      QFile lock(LockFile());
      if (lock.open(QIODevice::ReadOnly) &&
          lock.readLine().trimmed().toLongLong() == process.processId())
        return true;
      process.waitForFinished(50);
    }
    return false;
  }

 private:
  QTemporaryDir directory_;
  PseudoTerminal line_;
};

// A second start: ends by itself, having had the running console answer.
void ExpectBroughtToFront(const ConsoleFolder& folder) {
  const auto second = folder.Start();
  ASSERT_TRUE(second->waitForFinished(kWatchdogMs));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
}

TEST(SingleConsoleTest, ASecondStartFromTheSameFolderEndsAndAnotherFolderRuns) {
  const ConsoleFolder folder;
  const auto first = folder.Start();
  ASSERT_TRUE(folder.HeldBy(*first));
  ExpectBroughtToFront(folder);
  EXPECT_EQ(first->state(), QProcess::Running);
  // Nothing of the guard is in the folder, which may be read-only.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({QStringLiteral("Config.ini"), QStringLiteral("DMX512Lumoset")}));

  const ConsoleFolder other;
  const auto beside = other.Start();
  EXPECT_TRUE(other.HeldBy(*beside));
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST(SingleConsoleTest, AConsoleKilledOutrightDoesNotStopTheNextStart) {
  const ConsoleFolder folder;
  const auto killed = folder.Start();
  ASSERT_TRUE(folder.HeldBy(*killed));
  killed->kill();  // SIGKILL: its lock file and socket stay behind
  ASSERT_TRUE(killed->waitForFinished(kWatchdogMs));
  ASSERT_TRUE(QFile::exists(folder.LockFile()));

  const auto next = folder.Start();
  ASSERT_TRUE(folder.HeldBy(*next));
  ExpectBroughtToFront(folder);  // and it answers on the server name the killed one had
  EXPECT_EQ(next->state(), QProcess::Running);
}

// As while the running console is closing: its lock is still held, it answers no more.
TEST(SingleConsoleTest, AStartWaitingOnAClosingConsoleRunsOnceItHasEnded) {
  const ConsoleFolder folder;
  auto closing = std::make_unique<QLockFile>(folder.LockFile());
  ASSERT_TRUE(closing->tryLock(0));
  const auto next = folder.Start();
  ASSERT_FALSE(next->waitForFinished(1000)) << "gave up at once";
  closing.reset();  // the closing console has ended
  EXPECT_TRUE(folder.HeldBy(*next));
}

TEST(SingleConsoleTest, TheNameFollowsTheFolderNotItsSpelling) {
  const QTemporaryDir directory;
  const QDir base(directory.path());
  ASSERT_TRUE(base.mkdir(QStringLiteral("a")) && base.mkdir(QStringLiteral("b")));
  ASSERT_TRUE(
      QFile::link(base.filePath(QStringLiteral("a")), base.filePath(QStringLiteral("link"))));
  const QString a = SingleConsoleName(base.filePath(QStringLiteral("a")));
  EXPECT_EQ(SingleConsoleName(base.filePath(QStringLiteral("b/../a"))), a);
  EXPECT_EQ(SingleConsoleName(base.filePath(QStringLiteral("link"))), a);
  EXPECT_EQ(SingleConsoleName(base.filePath(QStringLiteral("a/"))), a);
  EXPECT_NE(SingleConsoleName(base.filePath(QStringLiteral("b"))), a);
}

}  // namespace
