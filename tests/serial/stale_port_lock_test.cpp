// A console killed while its port is open leaves the port's lock file behind, with its process
// id in it, and the console started next may well have that very id (a fresh pid namespace, a
// number given out again): it opens the port at once. A program that really has the port keeps
// it, whatever id each one has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "tests/support/pid_namespace.h"
#include "tests/support/test_names.h"
#include "tools/pseudo_terminal.h"

namespace {

constexpr int kWatchdogMs = 60000;  // a hang, not a slow machine

// port_holder alone in a pid namespace of its own: it has the same id in each.
class Holder {
 public:
  explicit Holder(const QString& port) {
    QStringList arguments;
    for (const char* option : kOwnPidNamespace) arguments << QString::fromLatin1(option);
    arguments << QStringLiteral(LUMOSET_PORT_HOLDER) << port;
    process_.start(QStandardPaths::findExecutable(QStringLiteral("unshare")), arguments);
    EXPECT_TRUE(process_.waitForStarted(kWatchdogMs));
  }
  ~Holder() { Kill(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // "opened", or "refused: " and the reason.
  QString Answer() {
    const QDeadlineTimer deadline(kWatchdogMs);
    while (!process_.canReadLine() && !deadline.hasExpired() &&
           (process_.waitForReadyRead(100) || process_.state() == QProcess::Running)) {
    }
    return QString::fromLocal8Bit(process_.readLine()).trimmed();
  }

  // SIGKILL to the holder itself, as a crash: nothing of its own runs any more.
  void Kill() {
    if (process_.state() == QProcess::NotRunning) return;
    if (!KillProgramOfUnshare(static_cast<pid_t>(process_.processId()))) process_.kill();
    if (!process_.waitForFinished(kWatchdogMs)) process_.kill();
    process_.waitForFinished(kWatchdogMs);
  }

 private:
  QProcess process_;
};

enum class Before {
  kHolderKilled,   // the next holder gets its id, in a pid namespace of its own
  kHolderRunning,  // likewise, while the first still runs
};

struct LeftLock {
  const char* what;
  Before before;
  bool next_opens;
};

class StalePortLockTest : public ::testing::TestWithParam<LeftLock> {
 protected:
  StalePortLockTest()
      : port_(QString::fromStdString(line_.path())),
        lock_file_(QStringLiteral("/var/lock/LCK..") + port_.mid(5).replace(u'/', u'_')) {}
  // What a killed holder left goes with the test: the pseudo-terminal's number is used again.
  ~StalePortLockTest() override { QFile::remove(lock_file_); }

  PseudoTerminal line_;
  QString port_;
  QString lock_file_;  // where Qt keeps the lock of port_
};

TEST_P(StalePortLockTest, NextOpenAsTheFirstHolderStands) {
  const LeftLock& row = GetParam();
  if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
    GTEST_SKIP() << "pid namespaces need root and unshare";
  if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
    GTEST_SKIP() << "Qt keeps its port locks elsewhere here";

  Holder first(port_);
  ASSERT_EQ(first.Answer().toStdString(), "opened");
  if (row.before == Before::kHolderKilled) {
    first.Kill();
    ASSERT_TRUE(QFile::exists(lock_file_)) << "a killed holder leaves its lock file";
  }

  Holder next(port_);
  const std::string answer = next.Answer().toStdString();
  if (row.next_opens) {
    EXPECT_EQ(answer, "opened");
  } else {
    // Root passes the device's own exclusive open: only the lock keeps the port here.
    EXPECT_TRUE(answer.starts_with("refused: in use by another program")) << answer;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StalePortLockTest,
                         ::testing::Values(LeftLock{"killed holder whose id the next one has",
                                                    Before::kHolderKilled, true},
                                           LeftLock{"running holder with the next one s id",
                                                    Before::kHolderRunning, false}),
                         NameFromWhat());

}  // namespace
