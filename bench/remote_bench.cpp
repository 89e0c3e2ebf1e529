// The remote against the real window over a pseudo-terminal, at the shortest pacing: a phone's
// move to its frame on the line, a PC move to eight phones, and the memory the remote costs with
// eight phones. The phones run on a thread of their own, as they would on their own devices.
#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/console_main.h"
#include "app/fader.h"
#include "app/surface_hosts.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/offscreen_arguments.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "remote/remote_server.h"
#include "remote/remote_settings.h"
#include "remote/window/remote_window.h"
#include "settings/ini_file.h"
#include "tests/support/process_memory.h"

namespace {

using Clock = ConsoleRig::Clock;
constexpr int kPhones = 8;
constexpr double kPhoneToLineGoalMs = 5;  // over the pacing
constexpr double kPcToPhonesGoalMs = 30;  // p99
constexpr double kMemoryGoalMib = 5;

// Eight phones on their own thread; each notes when a fader message reached it.
class PhoneSwarm {
 public:
  // The phones connect one after the other, each once the one before has its state: the
  // server lets only a few sockets of one address wait for their key at a time.
  PhoneSwarm(int port, const QString& key) {
    // The thread must be running before Run is called, because Run blocks until that thread's
    // event loop has done the work.
    thread_.start();
    // The sockets are made inside Run so that they belong to the phones' thread and their handlers
    // run there. The constructor returns once the first socket has begun to open; the caller waits
    // for the rest through AllConnected.
    Run([&] {
      const QUrl url(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port));
      for (int i = 0; i < kPhones; ++i) {
        auto socket = std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QWebSocket* raw = socket.get();
        QObject::connect(raw, &QWebSocket::connected,
                         [raw, key] { raw->sendTextMessage(QStringLiteral("key ") + key); });
        // Each handler keeps its own stated flag, so a repeated state message neither counts the
        // phone twice nor opens the next socket again.
        QObject::connect(raw, &QWebSocket::textMessageReceived,
                         [this, i, url, stated = false](const QString& text) mutable {
                           if (!stated && text.startsWith(QLatin1String("{\"type\":\"state\""))) {
                             stated = true;
                             ++connected_;
                             // The next socket exists by now: the first one is opened after the
                             // loop has stored all eight, and no message is handled until that
                             // work has returned.
                             if (i + 1 < kPhones) sockets_[i + 1]->open(url);
                           }
                           if (!text.startsWith(QLatin1String("{\"type\":\"fader\""))) return;
                           const std::lock_guard lock(mutex_);
                           last_[i] = Clock::now();
                           // Raised after last_ is written, so a thread that sees the new count
                           // also finds the arrival time in place.
                           ++received_;
                         });
        sockets_.push_back(std::move(socket));
      }
      sockets_.front()->open(url);
    });
  }
  ~PhoneSwarm() {
    // The sockets must be destroyed on the thread they live on, while its loop still runs. Only
    // then may the loop be ended, and the thread has to finish before its QThread object goes.
    Run([&] { sockets_.clear(); });
    thread_.quit();
    thread_.wait();
  }
  // A phone counts as connected when its state message has come, not when the socket opens.
  bool AllConnected() const { return connected_ == kPhones; }
  long Received() const { return received_; }
  // The moment the latest fader message reached the phone that got it last.
  Clock::time_point LastArrival() {
    const std::lock_guard lock(mutex_);
    // Starts at the clock's epoch, as last_ does, so a phone that has had no message yet cannot be
    // the latest.
    Clock::time_point last{};
    for (const auto& t : last_) last = std::max(last, t);
    return last;
  }
  // The first phone sends text.
  void Send(const std::string& text) {
    // A socket may be used only on its own thread, so the text is queued there. The call returns
    // without waiting, which leaves the caller free to run the console's event loop that has to
    // answer.
    QMetaObject::invokeMethod(
        sockets_.front().get(),
        [socket = sockets_.front().get(), message = QString::fromStdString(text)] {
          socket->sendTextMessage(message);
          // Writes the text out now, not at a later turn of the loop, which would add to the
          // measured time.
          socket->flush();
        },
        Qt::QueuedConnection);
  }

 private:
  template <typename Work>
  void Run(Work work) {
    // An object moved to the phones' thread makes the call run there. The caller is blocked until
    // work returns, which is why work may capture locals by reference. Called from the phones'
    // thread itself, it would wait for itself for ever.
    QObject context;
    context.moveToThread(&thread_);
    QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
  }

  QThread thread_;
  std::vector<std::unique_ptr<QWebSocket>> sockets_;
  std::mutex mutex_;
  std::array<Clock::time_point, kPhones> last_{};
  std::atomic<long> received_{0};
  std::atomic<int> connected_{0};
};

// Runs the window's events, and with them the server's, until done holds. It gives up with false
// after ten seconds, which the callers turn into an exception.
template <typename Done>
bool PumpUntil(Done done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

int FreePort() {
  QTcpServer probe;
  // Port 0 lets the system choose a free port; the probe gives it up on return so that the server
  // can take it.
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

void MeasurePhoneToLine(ConsoleRig& rig, PhoneSwarm& phones, int moves) {
  std::vector<double> path_ms;
  int position = 200;
  for (int i = 0; i < moves; ++i) {
    // The first move goes to 100, the next to 200 and so on, so each one is a real change and
    // causes a frame.
    position = position == 200 ? 100 : 200;
    const std::size_t first_byte = rig.BytesArrived();
    const Clock::time_point sent = Clock::now();
    phones.Send("move 1 " + std::to_string(position));
    if (!PumpUntil([&] { return rig.BytesArrived() >= first_byte + kSetChannelFrameBytes; })) {
      throw std::runtime_error("a phone's move did not reach the line");
    }
    const Clock::time_point arrived = rig.FrameArrivals(first_byte, kSetChannelFrameBytes, 1)[0];
    // The pacing delay is part of every move and is taken off: a frame that arrives 12.5 ms after
    // the send counts as 2.5 ms.
    path_ms.push_back(Milliseconds(arrived - sent) - kBenchPacingMs);
    // Lets this frame's delay run out, so that the next move does not also wait for the rest of
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
  }
  const double median = Median(path_ms);
  const double p99 = Percentile(path_ms, 0.99);
  std::fprintf(stderr, "phone to line: %d moves; over the pacing median %.3f ms p99 %.3f ms\n",
               moves, median, p99);
  PrintRow({"Remote: phone move to its frame, over 10 ms pacing (" + std::to_string(moves) + ")",
            "median " + Fixed(median, 2) + " ms, p99 " + Fixed(p99, 2) + " ms",
            "< " + Fixed(kPhoneToLineGoalMs, 0) + " ms (median)",
            Fixed(median / kPhoneToLineGoalMs, 2), Met(median < kPhoneToLineGoalMs)});
}

void MeasurePcToPhones(ConsoleRig& rig, PhoneSwarm& phones, int moves) {
  Fader* fader = rig.form().Faders[1];
  std::vector<double> latency_ms;
  std::vector<double> handler_ms;
  for (int i = 0; i < moves; ++i) {
    // One message to each phone is awaited, so a count of 80 before the move makes the target 88.
    const long expected = phones.Received() + kPhones;
    const Clock::time_point start = Clock::now();
    fader->SetPosition(fader->Position() == 50 ? 60
                                               : 50);  // phones told, then pacing, frame, store
    // Time spent inside SetPosition alone, reported beside the latency to tell a slow handler from
    // slow delivery. The phones have their own thread, so a message may reach them before
    // SetPosition returns, and the latency can be the smaller of the two.
    handler_ms.push_back(Milliseconds(Clock::now() - start));
    if (!PumpUntil([&] { return phones.Received() >= expected; })) {
      throw std::runtime_error("a PC move did not reach every phone");
    }
    latency_ms.push_back(Milliseconds(phones.LastArrival() - start));
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
  }
  const double median = Median(latency_ms);
  const double p99 = Percentile(latency_ms, 0.99);
  std::fprintf(stderr,
               "PC to %d phones: %d moves; median %.3f ms p99 %.3f ms from the move; the "
               "window's handler alone median %.3f ms p99 %.3f ms\n",
               kPhones, moves, median, p99, Median(handler_ms), Percentile(handler_ms, 0.99));
  PrintRow({"Remote: PC move to the last of 8 phones, from the move at 10 ms pacing (" +
                std::to_string(moves) + ")",
            "median " + Fixed(median, 2) + " ms, p99 " + Fixed(p99, 2) + " ms",
            "< " + Fixed(kPcToPhonesGoalMs, 0) + " ms (p99)", Fixed(p99 / kPcToPhonesGoalMs, 2),
            Met(p99 < kPcToPhonesGoalMs)});
}

}  // namespace

int main(int argc, char** argv) {
  // The key file goes to a folder of this run's own, not the user's configuration.
  QTemporaryDir user_configuration;
  // Set before the application and the remote exist, so that their first look for the folder
  // already finds this one.
  qputenv("XDG_CONFIG_HOME", user_configuration.path().toLocal8Bit());
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  (void)argc;
  try {
    ConsoleRig rig;
    TForm1& form = rig.form();
    const int port = FreePort();
    // Stored before the remote window is built, since the phones will dial this port.
    form.IniFile->WriteSettings({{remote_keys::kRemote, remote_keys::kPort, port}});
    // Work still pending from the window's start is done first, so that it is not counted as the
    // remote's memory.
    QCoreApplication::processEvents();
    // Private memory (RssAnon) is what the remote costs; shared library pages it touches for the
    // first time count in VmRSS too, though they are clean and shared.
    const long before_kib = ResidentKib("RssAnon");
    const long before_rss_kib = ResidentKib("VmRSS");
    RemoteWindow remote(RemoteWindowHostOf(form), /*on_for_this_run=*/true);
    if (!remote.Server().IsRunning()) throw std::runtime_error("the remote did not start");
    // The key is the part of the address after '#'; the phones send it as their first message.
    const QString key = remote.Server().AddressWithKey().section(QLatin1Char('#'), 1);
    QCoreApplication::processEvents();
    // Taken before any phone exists, to part the cost of starting the server from that of the
    // connections.
    const long started_kib = ResidentKib("RssAnon");
    // Declared after the remote and the rig, so it is destroyed first: the phones leave while the
    // server still stands.
    PhoneSwarm phones(port, key);
    if (!PumpUntil([&] { return phones.AllConnected(); })) {
      throw std::runtime_error("the phones did not connect");
    }
    MeasurePhoneToLine(rig, phones, 300);
    MeasurePcToPhones(rig, phones, 300);
    // The phones live in this process, so their side of each socket counts too. A growth of 5120
    // KiB is 5 MiB and just meets the goal.
    const double grown_mib = static_cast<double>(ResidentKib("RssAnon") - before_kib) / 1024.0;
    const double grown_rss_mib =
        static_cast<double>(ResidentKib("VmRSS") - before_rss_kib) / 1024.0;
    std::fprintf(stderr,
                 "memory: %.2f MiB more private memory with the remote on and 8 phones (%.2f MiB "
                 "of it on starting the server, before any phone); VmRSS %.2f MiB more\n",
                 grown_mib, static_cast<double>(started_kib - before_kib) / 1024.0, grown_rss_mib);
    PrintRow({"Remote: private memory with the remote on and 8 phones (their sockets included)",
              Fixed(grown_mib, 2) + " MiB", "<= " + Fixed(kMemoryGoalMib, 0) + " MiB",
              Fixed(grown_mib / kMemoryGoalMib, 2), Met(grown_mib <= kMemoryGoalMib)});
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-remote: %s\n", failure.what());
    return 1;
  }
  return 0;
}
