// The emulator as scripts use it: --log, one line per frame, running across closes and opens of
// the console's port, ending cleanly on every signal that would otherwise kill it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "serial/serial_link.h"
#include "tests/support/test_names.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

// Where the emulators of these tests put their link: never the user's own runtime directory.
class EmulatorProcess {
 public:
  // Starts the emulator in its logging form, with its link at the given path. Returning from here
  // means only that the program runs; the tests read the first output line, which names the
  // device, before they rely on the link.
  explicit EmulatorProcess(const QString& link) {
    process_.start(QStringLiteral(LUMOSET_EMULATOR),
                   {QStringLiteral("--log"), QStringLiteral("--link"), link});
    process_.waitForStarted(10000);
  }
  // Reached with the program still running when an assertion ended a test early. kill() is
  // SIGKILL, which leaves the emulator no chance to remove its link, so the tests declare their
  // temporary directory first: it is destroyed after this object and takes the link with it.
  ~EmulatorProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }

  // The next line of its output, without the newline; nothing if none comes within timeout.
  std::optional<QString> NextLine(std::chrono::milliseconds timeout = 10s) {
    // One deadline covers all the waits, because output may arrive in pieces: if half a line comes
    // after 3 s of 10 s, the next wait gets the remaining 7 s, not a new 10 s.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!process_.canReadLine()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The check for time left must come first: a negative timeout makes waitForReadyRead wait
      // without limit. It also returns false once the process has ended, so a program that quits
      // does not use up the whole timeout.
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

// Splits at the first space: "1.5 AC 25" gives 1.5 seconds and the rest "AC 25". A line that does
// not start with a number fails the test here but still returns, with 0 seconds.
LogLine Parse(const QString& line) {
  const qsizetype space = line.indexOf(u' ');
  bool number = false;
  LogLine parsed{line.left(space).toDouble(&number), line.mid(space + 1)};
  EXPECT_TRUE(number) << line.toStdString();
  return parsed;
}

TEST(EmulatorTest, LogsEachFrameAndOutlivesThePortBeingReopened) {
  const QTemporaryDir directory;
  const QString port = directory.filePath(QStringLiteral("interface"));
  EmulatorProcess emulator(port);
  const std::optional<QString> path = emulator.NextLine();
  ASSERT_TRUE(path) << "no device named";
  ASSERT_TRUE(path->startsWith("/dev/")) << path->toStdString();
  EXPECT_EQ(QFileInfo(port).symLinkTarget(), *path) << "the port's stable name";

  // The console's side opens the link's path rather than the device's own, so the frames below
  // also show that the stable name leads to the emulator.
  SerialLink link;
  link.SetCommName(port);
  link.Open();
  ASSERT_TRUE(link.Write({0xAC, 0x25, 0x26, 0x0A, 0x00, 0x13, 0x9B, 0x0D}));
  // The first 0D is the break length, 13 for 130 us, and the second ends the frame; a reader that
  // stopped at the first would cut the frame short.
  ASSERT_TRUE(link.Write({0xAC, 0x25, 0x26, 0x0E, 0x0D, 0x0D}));
  std::vector<LogLine> lines;
  for (int i = 0; i < 2; ++i) {
    const std::optional<QString> line = emulator.NextLine();
    ASSERT_TRUE(line) << "line " << i;
    lines.push_back(Parse(*line));
  }
  // 00 13 is channel 19, high byte first, and 9B is level 155.
  EXPECT_EQ(lines[0].rest, "AC 25 26 0A 00 13 9B 0D set channel 19 to 155");
  EXPECT_EQ(lines[1].rest, "AC 25 26 0E 0D 0D break 130 us");
  // Equal times are allowed, since both frames may arrive within one step of the printed clock.
  EXPECT_LE(lines[0].seconds, lines[1].seconds);

  link.Close();
  link.Open();
  ASSERT_TRUE(link.Write({0xAC, 0x25, 0x26, 0x0C, 0x0D}));
  // A lone byte that starts no frame has to be reported as skipped, in a line of its own after the
  // frame before it.
  ASSERT_TRUE(link.Write({0x55}));
  const std::optional<QString> frame = emulator.NextLine();
  const std::optional<QString> garbage = emulator.NextLine();
  ASSERT_TRUE(frame && garbage);
  EXPECT_EQ(Parse(*frame).rest, "AC 25 26 0C 0D clear all");
  EXPECT_EQ(Parse(*garbage).rest, "bad bytes: 1 skipped");
  // The log's clock must run on over the reopening, not start again from zero.
  EXPECT_LE(lines[1].seconds, Parse(*frame).seconds);

  emulator.process().terminate();
  ASSERT_TRUE(emulator.process().waitForFinished(10000));
  EXPECT_EQ(emulator.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(emulator.process().exitCode(), 0);
  // exists() follows the link and is false for one whose target is gone, so isSymLink() is needed
  // to notice a dangling link.
  EXPECT_FALSE(QFileInfo::exists(port) || QFileInfo(port).isSymLink()) << "the link went with it";
}

// What is at the link's name before the emulator starts.
struct LinkPlace {
  const char* what;
  void (*prepare)(const QString& port);
  bool taken;  // the emulator runs and links the name; otherwise it refuses and leaves it
};

// GoogleTest finds this by argument-dependent lookup and prints the row's words in messages
// instead of its raw bytes.
void PrintTo(const LinkPlace& row, std::ostream* out) { *out << row.what; }

class EmulatorLinkTest : public ::testing::TestWithParam<LinkPlace> {};

TEST_P(EmulatorLinkTest, TakesOnlyItsOwnName) {
  const QTemporaryDir directory;
  const QString port = directory.filePath(QStringLiteral("interface"));
  GetParam().prepare(port);
  const QFileInfo before(port);
  const QString target_before = before.symLinkTarget();

  EmulatorProcess emulator(port);
  // A refusal prints no device line, so that case waits only 2 s for one, and less if the program
  // exits sooner.
  const std::optional<QString> device = emulator.NextLine(GetParam().taken ? 10s : 2s);
  if (GetParam().taken) {
    ASSERT_TRUE(device);
    EXPECT_EQ(QFileInfo(port).symLinkTarget(), *device);
    emulator.process().terminate();
    ASSERT_TRUE(emulator.process().waitForFinished(10000));
    EXPECT_FALSE(QFileInfo(port).isSymLink());
  } else {
    EXPECT_FALSE(device);
    // waitForFinished returns false for a process that has already ended, so it is asked only
    // while the program still runs.
    if (emulator.process().state() != QProcess::NotRunning) {
      ASSERT_TRUE(emulator.process().waitForFinished(10000));
    }
    EXPECT_EQ(emulator.process().exitCode(), 1);
    EXPECT_TRUE(emulator.process().readAllStandardError().contains("--link PATH"));
    const QFileInfo after(port);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.symLinkTarget(), target_before);
    EXPECT_EQ(after.size(), before.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmulatorLinkTest,
    ::testing::Values(
        LinkPlace{"nothing", [](const QString&) {}, true},
        LinkPlace{"a link of an emulator that was killed",
                  [](const QString& port) { QFile::link(QStringLiteral("/dev/pts/999"), port); },
                  true},
        LinkPlace{"a link to another device",
                  [](const QString& port) { QFile::link(QStringLiteral("/dev/ttyS0"), port); },
                  false},
        LinkPlace{"a file",
                  [](const QString& port) {
                    // The file is closed when the lambda returns, so its 8 bytes are written out
                    // before the emulator starts.
                    QFile file(port);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write("keep me\n");
                  },
                  false},
        LinkPlace{"a directory", [](const QString& port) { QDir().mkdir(port); }, false}),
    NameFromWhat());

// However it is told to end, short of SIGKILL, the emulator takes its link with it: a link left
// behind names a device that is gone.
struct Ending {
  const char* what;
  int signal;
};

void PrintTo(const Ending& row, std::ostream* out) { *out << row.what; }

class EmulatorEndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(EmulatorEndingTest, RemovesItsLink) {
  const QTemporaryDir directory;
  const QString port = directory.filePath(QStringLiteral("interface"));
  EmulatorProcess emulator(port);
  const std::optional<QString> device = emulator.NextLine();
  ASSERT_TRUE(device) << "no device named";
  // The link has to be there before the signal goes out; otherwise the last check would pass
  // without anything having been removed.
  ASSERT_EQ(QFileInfo(port).symLinkTarget(), *device);

  ASSERT_EQ(::kill(static_cast<pid_t>(emulator.process().processId()), GetParam().signal), 0);
  ASSERT_TRUE(emulator.process().waitForFinished(10000));
  // A signal's default action would show as CrashExit, so NormalExit with code 0 means the
  // emulator handled the signal and ended by itself.
  EXPECT_EQ(emulator.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(emulator.process().exitCode(), 0);
  EXPECT_FALSE(QFileInfo(port).isSymLink()) << "the link was left behind";
}

// NameFromWhat replaces everything but letters and digits, so "Ctrl-C (SIGINT)" becomes
// Ctrl_C__SIGINT_. Two rows must not become the same name, as test names within a suite have to be
// unique.
INSTANTIATE_TEST_SUITE_P(Table, EmulatorEndingTest,
                         ::testing::Values(Ending{"its terminal closed (SIGHUP)", SIGHUP},
                                           Ending{"Ctrl-C (SIGINT)", SIGINT},
                                           Ending{"Ctrl-backslash (SIGQUIT)", SIGQUIT},
                                           Ending{"SIGTERM", SIGTERM},
                                           Ending{"the reader of its log gone (SIGPIPE)", SIGPIPE},
                                           Ending{"a timer run out (SIGALRM)", SIGALRM},
                                           Ending{"SIGUSR2", SIGUSR2},
                                           Ending{"over its CPU time (SIGXCPU)", SIGXCPU}),
                         NameFromWhat());

// The live view in a terminal too narrow for the grid: one line saying so, no cut-off rows.
TEST(EmulatorViewTest, NarrowTerminalShowsANoticeInsteadOfTheGrid) {
  PseudoTerminal terminal;
  // 24 rows by 60 columns, below the 72 the notice asks for. It is set before the emulator starts,
  // so the first size it reads is already too narrow.
  const winsize size{24, 60, 0, 0};
  ASSERT_EQ(::ioctl(terminal.interface_fd(), TIOCSWINSZ, &size), 0);
  LineRecorder screen(terminal);
  const QTemporaryDir directory;
  QProcess emulator;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The test may run where TERM is unset or names a terminal without screen control, so a known
  // one is given.
  environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
  emulator.setProcessEnvironment(environment);
  const QString device = QString::fromStdString(terminal.path());
  // Input and output are both the pseudo-terminal, and --log is left out: the emulator draws its
  // view there and takes its keys from there.
  emulator.setStandardInputFile(device);
  emulator.setStandardOutputFile(device);
  emulator.start(QStringLiteral(LUMOSET_EMULATOR),
                 {QStringLiteral("--link"), directory.filePath(QStringLiteral("interface"))});
  ASSERT_TRUE(emulator.waitForStarted(10000));

  const std::string notice = "Widen the terminal to 72 columns";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string shown;
  while (shown.find(notice) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Waits for one byte more than there is so far, in steps of 100 ms so that the deadline is
    // checked again. The whole recording is searched each time, because the notice may arrive
    // split over several reads.
    screen.WaitForBytes(screen.ByteCount() + 1, 100ms);
    const Bytes bytes = screen.AllBytes();
    shown.assign(bytes.begin(), bytes.end());
  }
  EXPECT_NE(shown.find(notice), std::string::npos) << shown;
  EXPECT_EQ(shown.find("497-512"), std::string::npos) << "no grid rows";

  // Written to the other end of the terminal, the letter reaches the emulator as a key press,
  // which must end it with code 0.
  ASSERT_EQ(::write(terminal.interface_fd(), "q", 1), 1);
  EXPECT_TRUE(emulator.waitForFinished(10000));
  EXPECT_EQ(emulator.exitCode(), 0);
}

}  // namespace
