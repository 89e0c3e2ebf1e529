// The OSC surface's timing on the real window over a pseudo-terminal, with an app of the bench's
// own on 127.0.0.1:
//   - an OSC fader message to its frame's last byte at the far end of the line, over the pacing;
//   - a mouse move to its feedback datagram at the app (the first change after a quiet beat);
//   - during a fade of all 512 channels, the feedback's datagrams and messages a second, and the
//     most messages of any one address a second, against the bound of one per beat.
#include <osc/OscReceivedElements.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSpinBox>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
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
#include "osc/osc_wire.h"
#include "osc/window/osc_surface.h"
#include "osc/window/osc_window.h"

namespace {

using Clock = ConsoleRig::Clock;
using namespace std::chrono_literals;
constexpr double kFrameGoalMs = 1.0;     // over the pacing
constexpr double kFeedbackGoalMs = 5.0;  // mouse move to the app
constexpr auto kTimeout = std::chrono::seconds(20);
constexpr auto kFade = std::chrono::seconds(6);

template <typename Done>
void PumpUntil(Done done, const char* what) {
  const auto deadline = Clock::now() + kTimeout;
  while (!done()) {
    if (Clock::now() > deadline) throw std::runtime_error(std::string("timed out: ") + what);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

// The app: sends to the console, and notes each datagram it gets back with its moment and the
// addresses it holds. It listens on a thread of its own, as a tablet does, so that a moment is
// when the datagram came and not when the console's thread was free again.
class App {
 public:
  struct Heard {
    Clock::time_point at;
    std::vector<std::string> addresses;
  };

  App() {
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    port_ = probe.localPort();
    probe.close();
    listener_ = std::thread([this] { Listen(); });
    const auto deadline = Clock::now() + kTimeout;
    while (!listening_ && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    if (!listening_) throw std::runtime_error("the app's socket did not bind");
  }
  ~App() {
    stop_ = true;
    listener_.join();
  }
  quint16 Port() const { return port_; }
  void Send(quint16 to, const OscMessage& message) {
    const OscDatagram datagram = EncodeOscMessage(message);
    sender_.writeDatagram(reinterpret_cast<const char*>(datagram.data()),
                          static_cast<qint64>(datagram.size()),
                          QHostAddress(QHostAddress::LocalHost), to);
  }
  std::vector<Heard> Taken() {
    const std::lock_guard lock(mutex_);
    return heard_;
  }
  bool Any() {
    const std::lock_guard lock(mutex_);
    return !heard_.empty();
  }
  void Clear() {
    const std::lock_guard lock(mutex_);
    heard_.clear();
  }

 private:
  void Listen() {
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), port_)) return;
    listening_ = true;
    while (!stop_) {
      if (!socket.waitForReadyRead(20)) continue;
      while (socket.hasPendingDatagrams()) {
        QByteArray bytes(static_cast<qsizetype>(socket.pendingDatagramSize()), '\0');
        socket.readDatagram(bytes.data(), bytes.size());
        Heard h{Clock::now(), {}};
        Take(osc::ReceivedPacket(bytes.constData(),
                                 static_cast<osc::osc_bundle_element_size_t>(bytes.size())),
             h.addresses);
        const std::lock_guard lock(mutex_);
        heard_.push_back(std::move(h));
      }
    }
  }
  static void Take(const osc::ReceivedPacket& packet, std::vector<std::string>& out) {
    if (!packet.IsBundle()) {
      out.push_back(osc::ReceivedMessage(packet).AddressPattern());
      return;
    }
    const osc::ReceivedBundle bundle(packet);
    for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
      Take(osc::ReceivedPacket(e->Contents(), e->Size()), out);
    }
  }

  quint16 port_ = 0;
  QUdpSocket sender_;
  std::thread listener_;
  std::atomic<bool> listening_{false};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Heard> heard_;
};

void MeasureMessageToFrame(ConsoleRig& rig, App& app, quint16 port, int moves) {
  std::vector<Clock::time_point> sent;
  const std::size_t first_byte = rig.BytesArrived();
  for (int i = 0; i < moves; ++i) {
    sent.push_back(Clock::now());
    app.Send(port, {"/lumoset/fader/3", {std::int32_t{i % 2 == 0 ? 255 : 0}}});
    const std::size_t want = first_byte + (i + 1) * kSetChannelFrameBytes;
    PumpUntil([&] { return rig.BytesArrived() >= want; }, "frame of an OSC message");
    QCoreApplication::processEvents();
    // A pause of one delay: every move pays the whole pacing, as in the frame path.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
  }
  const std::vector<Clock::time_point> arrivals =
      rig.FrameArrivals(first_byte, kSetChannelFrameBytes, static_cast<std::size_t>(moves));
  std::vector<double> over_ms;
  for (int i = 0; i < moves; ++i) {
    over_ms.push_back(Milliseconds(arrivals[i] - sent[i]) - kBenchPacingMs);
  }
  const double median = Median(over_ms);
  PrintRow(
      {"OSC fader message to frame over 10 ms pacing (" + std::to_string(moves) + ")",
       "median " + Fixed(median, 3) + " ms, p99 " + Fixed(Percentile(over_ms, 0.99), 3) + " ms",
       "< " + Fixed(kFrameGoalMs, 1) + " ms (median)", Fixed(median / kFrameGoalMs, 2),
       Met(median < kFrameGoalMs)});
}

void MeasureMouseMoveToFeedback(ConsoleRig& rig, App& app, int moves) {
  Fader* fader = rig.form().ScrollBars[5];
  std::vector<double> latency_ms;
  for (int i = 0; i < moves; ++i) {
    // A quiet beat first: the first change after it goes at once.
    const auto quiet_until = Clock::now() + 2 * OscSurface::kBeat;
    PumpUntil([&] { return Clock::now() >= quiet_until; }, "a quiet beat");
    app.Clear();
    const Clock::time_point start = Clock::now();
    fader->SetPosition(i % 2 == 0 ? 0 : 255);  // what a drag does to the fader
    PumpUntil([&] { return app.Any(); }, "feedback of a mouse move");
    latency_ms.push_back(Milliseconds(app.Taken().front().at - start));
  }
  const double median = Median(latency_ms);
  PrintRow(
      {"Mouse move to OSC feedback datagram (" + std::to_string(moves) + ")",
       "median " + Fixed(median, 3) + " ms, p99 " + Fixed(Percentile(latency_ms, 0.99), 3) + " ms",
       "< " + Fixed(kFeedbackGoalMs, 1) + " ms (median)",
       Fixed(median / kFeedbackGoalMs, 2) + " (median)", Met(median < kFeedbackGoalMs)});
}

void MeasureFadeFeedback(ConsoleRig& rig, App& app) {
  ChannelConsole& console = rig.form().Console();
  ChannelPositions look;
  look.fill(0);  // every channel to full
  const auto quiet_until = Clock::now() + 2 * OscSurface::kBeat;
  PumpUntil([&] { return Clock::now() >= quiet_until; }, "a quiet beat");
  app.Clear();
  const Clock::time_point start = Clock::now();
  console.Recall(look, std::chrono::duration_cast<std::chrono::milliseconds>(kFade));
  PumpUntil([&] { return !console.OutputPending(); }, "the fade's end");
  const double seconds = Milliseconds(Clock::now() - start) / 1000.0;
  const std::vector<App::Heard> heard = app.Taken();
  std::size_t messages = 0;
  std::map<std::string, int> per_address;
  for (const App::Heard& h : heard) {
    messages += h.addresses.size();
    for (const std::string& address : h.addresses) ++per_address[address];
  }
  int most = 0;
  for (const auto& [address, count] : per_address) most = std::max(most, count);
  const double bound = 1000.0 / static_cast<double>(OscSurface::kBeat.count());
  const double most_per_second = most / seconds;
  std::fprintf(stderr, "fade: %.2f s, %zu datagrams, %zu messages, %zu addresses\n", seconds,
               heard.size(), messages, per_address.size());
  PrintRow({"OSC feedback during a 512-channel fade (" + Fixed(seconds, 1) + " s)",
            Fixed(static_cast<double>(heard.size()) / seconds, 0) + " datagrams/s, " +
                Fixed(static_cast<double>(messages) / seconds, 0) + " messages/s, at most " +
                Fixed(most_per_second, 1) + "/s per address",
            "<= " + Fixed(bound, 0) + "/s per address (one a beat)",
            Fixed(most_per_second / bound, 2), Met(most_per_second <= bound)});
}

}  // namespace

int main(int, char** argv) {
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  try {
    ConsoleRig rig;
    App app;
    OscWindow osc(OscWindowHostOf(rig.form()));
    // A free port of this PC, feedback to the app's own port.
    osc.OscPort->setValue(0);
    {
      QUdpSocket probe;
      probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
      osc.OscPort->setValue(probe.localPort());
    }
    osc.PortChange();
    osc.OscReplyPort->setValue(app.Port());
    osc.FeedbackChange();
    osc.OscEnabled->setChecked(true);
    osc.EnabledClick();
    if (!osc.Surface().IsOpen()) throw std::runtime_error("the OSC surface did not listen");
    const quint16 port = osc.Surface().Port();
    // Heard once: a sender from now on.
    app.Send(port, {"/lumoset/state", {}});
    PumpUntil([&] { return app.Any(); }, "the whole state");
    MeasureMessageToFrame(rig, app, port, 300);
    MeasureMouseMoveToFeedback(rig, app, 300);
    MeasureFadeFeedback(rig, app);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-osc: %s\n", failure.what());
    return 1;
  }
  return 0;
}
