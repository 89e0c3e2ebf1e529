// One console per folder, with the real program started twice: a second start from the same
// folder, by whatever path, brings the running console to the front and ends; another folder
// runs its own; a console killed outright, or one that is ending, leaves nothing that stops the
// next start, even one that is given the killed console's process id.
#include "app/single_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>
#include <vector>

#include "app/console_main.h"
#include "app/single_console_system.h"
#include "app/single_console_texts.h"
#include "console/settings_keys.h"
#include "settings/ini_file.h"
#include "tests/app/test_support.h"
#include "tests/support/pid_namespace.h"
#include "tests/support/test_names.h"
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

  // Starts the program, through launcher when one is given (a command that ends by running the
  // program given as its last argument); the process is killed with the object, also when a
  // test fails.
  std::unique_ptr<QProcess, KillProcess> Start(const QStringList& launcher = {}) const {
    std::unique_ptr<QProcess, KillProcess> process(new QProcess);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList command = launcher;
    command << QDir(path()).filePath(QStringLiteral("DMX512Lumoset"));
    process->start(command.takeFirst(), command);
    EXPECT_TRUE(process->waitForStarted(kWatchdogMs));
    return process;
  }

  // Waits until a process holds the folder's lock, while process keeps running: as the system
  // tells, for the id in the file may be one of another pid namespace.
  bool HeldBy(QProcess& process) const {
    const QDeadlineTimer deadline(kWatchdogMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
      const int descriptor = ::open(QFile::encodeName(LockFile()).constData(), O_RDONLY);
      const bool held = descriptor >= 0 && ::flock(descriptor, LOCK_SH | LOCK_NB) != 0;
      if (descriptor >= 0) ::close(descriptor);
      if (held) return true;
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

// unshare, for starts in namespaces of their own; nothing without it or without root.
std::optional<QString> Unshare() {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (::geteuid() != 0 || unshare.isEmpty()) return std::nullopt;
  return unshare;
}

// As a crash: the process ids of a fresh pid namespace start again from 1, so the next console
// has the killed one's id.
TEST(SingleConsoleTest, AConsoleKilledOutrightDoesNotStopTheNextStartThatHasItsProcessId) {
  const std::optional<QString> unshare = Unshare();
  if (!unshare) GTEST_SKIP() << "pid namespaces need root and unshare";
  QStringList own_pid_namespace = {*unshare};
  for (const char* option : kOwnPidNamespace) own_pid_namespace << QString::fromLatin1(option);
  const ConsoleFolder folder;
  const auto killed = folder.Start(own_pid_namespace);
  ASSERT_TRUE(folder.HeldBy(*killed));
  ASSERT_TRUE(KillProgramOfUnshare(static_cast<pid_t>(killed->processId())));
  ASSERT_TRUE(killed->waitForFinished(kWatchdogMs));
  ASSERT_TRUE(QFile::exists(folder.LockFile())) << "a killed console leaves its lock file";

  const auto next = folder.Start(own_pid_namespace);
  EXPECT_TRUE(folder.HeldBy(*next));
}

struct OtherPath {
  const char* what;
  // The launcher that starts the folder's program through another path: elsewhere, an empty
  // folder, is free to use.
  QStringList (*launcher)(const QString& folder, const QString& elsewhere, const QString& unshare);
};

class SingleConsoleOtherPathTest : public ::testing::TestWithParam<OtherPath> {};

TEST_P(SingleConsoleOtherPathTest, ASecondStartEndsHavingBroughtTheFirstToTheFront) {
  const std::optional<QString> unshare = Unshare();
  if (!unshare) GTEST_SKIP() << "mount namespaces need root and unshare";
  const ConsoleFolder folder;
  const QTemporaryDir elsewhere;
  const auto first = folder.Start();
  ASSERT_TRUE(folder.HeldBy(*first));

  const auto second = folder.Start(GetParam().launcher(folder.path(), elsewhere.path(), *unshare));
  ASSERT_TRUE(second->waitForFinished(kWatchdogMs)) << "runs beside the first";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);
}

// In a mount namespace of its own, sh runs prepare, then the program Start() gives it last ($3)
// through path ($2), which prepare makes lead to folder ($1).
QStringList ThroughShell(const QString& unshare, const QString& prepare, const QString& folder,
                         const QString& path) {
  return {unshare,
          QStringLiteral("--mount"),
          QStringLiteral("--propagation"),
          QStringLiteral("private"),
          QStringLiteral("sh"),
          QStringLiteral("-c"),
          prepare + QStringLiteral(" && exec \"$2/$(basename \"$3\")\""),
          QStringLiteral("sh"),
          folder,
          path};
}

INSTANTIATE_TEST_SUITE_P(
    Table, SingleConsoleOtherPathTest,
    ::testing::Values(
        OtherPath{"symbolic link",
                  [](const QString& folder, const QString& elsewhere, const QString& unshare) {
                    const QString link = elsewhere + QStringLiteral("/link");
                    return ThroughShell(unshare, QStringLiteral("ln -s \"$1\" \"$2\""), folder,
                                        link);
                  }},
        OtherPath{"bind mount",
                  [](const QString& folder, const QString& elsewhere, const QString& unshare) {
                    return ThroughShell(unshare, QStringLiteral("mount --bind \"$1\" \"$2\""),
                                        folder, elsewhere);
                  }}),
    NameFromWhat());

// A console of the folder that holds it and never answers: the start says so where a start from
// the desktop shows it, and ends.
TEST(SingleConsoleTest, AStartThatGetsNoAnswerSaysSoInABox) {
  const QTemporaryDir folder;
  SingleConsole running(folder.path());
  ASSERT_EQ(running.ClaimFolder(std::chrono::milliseconds(0)), SingleConsole::Claim::kFirst);
  std::optional<int> ended;
  const std::vector<ShownBox> boxes = RunDismissingBoxes([&] {
    // This thread is busy here: the running console's server cannot answer.
    SingleConsole second(folder.path());
    ended = ClaimFolderForRun(second, folder.path(), std::chrono::milliseconds(200));
  });
  EXPECT_EQ(ended, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(kNoAnswerText)))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(folder.path())))
      << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
}

// As while the running console is closing: its lock is still held, it answers no more.
TEST(SingleConsoleTest, AStartWaitingOnAClosingConsoleRunsOnceItHasEnded) {
  const ConsoleFolder folder;
  auto closing = std::make_unique<ProcessLock>();
  ASSERT_EQ(closing->Take(folder.LockFile()), ProcessLock::State::kTaken);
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
