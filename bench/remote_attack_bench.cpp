// The remote under attack, against the real window with the remote on: the console's private
// memory while one peer floods it in each of the ways a hostile peer can (a body without end,
// a header line without end, pipelined requests whose answers it never reads, pings before the
// key whose pongs it never reads), and how long a phone takes to connect while another peer
// holds a thousand connections open. The attackers run on threads of their own with plain
// sockets, each for a bounded time, from loopback addresses of their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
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
#include "remote/remote_server.h"
#include "remote/remote_settings.h"
#include "remote/window/remote_window.h"
#include "settings/ini_file.h"
#include "tests/support/loopback_connect.h"
#include "tests/support/milliseconds.h"
#include "tests/support/process_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kAttackTime = std::chrono::milliseconds(1500);
constexpr double kMemoryGoalMib = 10;
constexpr double kConnectGoalMs = 1000;
constexpr int kHostileConnections = 1000;
constexpr int kPhoneConnects = 20;
constexpr int kMouseMoves = 40;
constexpr double kMouseGoalMs = 5;  // past the pacing wait

int FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Sends bytes while the connection takes them; false once it is gone or time is up.
bool SendAll(int fd, const std::string& bytes, Clock::time_point until) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (Clock::now() > until) return false;
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, 20) <= 0) continue;
    if ((ready.revents & (POLLERR | POLLHUP)) != 0) return false;
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  return true;
}

// One attacker: a connection gets head, then chunk again and again; it never reads. A
// connection the server ends is made again, until time is up.
void Stream(int port, const std::string& head, const std::string& chunk, Clock::time_point until,
            std::atomic<long>* connections) {
  while (Clock::now() < until) {
    const int fd = ConnectFromLoopback(port, "127.0.0.3");
    if (fd < 0) continue;
    ++*connections;
    if (SendAll(fd, head, until)) {
      while (SendAll(fd, chunk, until)) {
      }
    }
    ::close(fd);
  }
}

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

struct Attack {
  std::string what;
  std::string head;   // PORT: the server's port
  std::string chunk;  // PORT likewise
};

std::string WithPort(std::string text, int port) {
  for (std::size_t at = text.find("PORT"); at != std::string::npos; at = text.find("PORT")) {
    text.replace(at, 4, std::to_string(port));
  }
  return text;
}

// Runs the event loop until until, noting the largest private memory on the way.
long PeakWhile(Clock::time_point until) {
  long peak = ResidentKib("RssAnon");
  while (Clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    peak = std::max(peak, ResidentKib("RssAnon"));
  }
  return peak;
}

void Settle() {
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void MeasureAttack(const Attack& attack, int port) {
  Settle();
  const long idle_kib = ResidentKib("RssAnon");
  const auto until = Clock::now() + kAttackTime;
  std::atomic<long> connections{0};
  std::vector<std::thread> attackers;
  for (int i = 0; i < 2; ++i) {
    attackers.emplace_back(Stream, port, WithPort(attack.head, port),
                           Repeat(WithPort(attack.chunk, port), 1 << 16), until, &connections);
  }
  const long peak_kib = PeakWhile(until + std::chrono::milliseconds(100));
  for (std::thread& attacker : attackers) attacker.join();
  Settle();
  const double grown_mib = static_cast<double>(peak_kib - idle_kib) / 1024.0;
  std::fprintf(stderr,
               "%s: %ld connections in %lld ms; private memory at most %.2f MiB above idle\n",
               attack.what.c_str(), connections.load(), static_cast<long long>(kAttackTime.count()),
               grown_mib);
  PrintRow({"Remote under attack: " + attack.what + ", the console's memory above idle",
            Fixed(grown_mib, 2) + " MiB", "<= " + Fixed(kMemoryGoalMib, 0) + " MiB",
            Fixed(std::max(grown_mib, 0.0) / kMemoryGoalMib, 2), Met(grown_mib <= kMemoryGoalMib)});
}

// A phone from its own address: connect, the key, the state, on the console's event loop.
double PhoneConnectMs(int port, const QString& key) {
  QWebSocket socket(QStringLiteral("http://127.0.0.1:%1").arg(port));
  bool got_state = false;
  QObject::connect(&socket, &QWebSocket::connected,
                   [&] { socket.sendTextMessage(QStringLiteral("key ") + key); });
  QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
    got_state = got_state || text.startsWith(QLatin1String("{\"type\":\"state\""));
  });
  const auto start = Clock::now();
  socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port)));
  const auto deadline = start + std::chrono::seconds(10);
  while (!got_state && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if (!got_state) return -1;
  const double ms = Milliseconds(Clock::now() - start);
  socket.close();
  Settle();
  return ms;
}

// Another peer keeps opening connections until a thousand are open at once (those the server
// ends are opened again), and sends nothing on them.
// A mouse move on fader 1 while the siege goes on: how long past its pacing wait its frame
// reached the line, for each of moves moves, a wait of one pacing delay apart.
std::vector<double> MouseMovesPastPacingMs(ConsoleRig& rig, int moves) {
  Fader* fader = rig.form().ScrollBars[0];
  const std::size_t first_byte = rig.BytesArrived();
  std::vector<Clock::time_point> starts;
  for (int i = 0; i < moves; ++i) {
    starts.push_back(Clock::now());
    fader->SetPosition(fader->Position() == Fader::kMinimum ? Fader::kMaximum : Fader::kMinimum);
    const auto until = Clock::now() + std::chrono::milliseconds(kBenchPacingMs);
    while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const std::vector<Clock::time_point> arrivals =
      rig.FrameArrivals(first_byte, kSetChannelFrameBytes, static_cast<std::size_t>(moves));
  std::vector<double> past;
  for (int i = 0; i < moves; ++i) {
    past.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - starts[i]).count() -
                   kBenchPacingMs);
  }
  return past;
}

void MeasureConnectUnderSiege(ConsoleRig& rig, int port, const QString& key) {
  Settle();
  const long idle_kib = ResidentKib("RssAnon");
  std::atomic<bool> stop{false};
  std::atomic<int> open{0};
  std::thread siege([&] {
    std::vector<int> fds;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!stop && Clock::now() < until) {
      // Those the server ended go; new ones take their places.
      std::erase_if(fds, [](int fd) {
        pollfd state{fd, POLLRDHUP, 0};
        if (::poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
          ::close(fd);
          return true;
        }
        return false;
      });
      while (static_cast<int>(fds.size()) < kHostileConnections && !stop) {
        const int fd = ConnectFromLoopback(port, "127.0.0.3");
        if (fd < 0) break;
        fds.push_back(fd);
      }
      open = static_cast<int>(fds.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const int fd : fds) ::close(fd);
  });
  const auto started = Clock::now();
  while (open < kHostileConnections && Clock::now() < started + std::chrono::seconds(10)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  std::vector<double> connect_ms;
  long peak_kib = ResidentKib("RssAnon");
  for (int i = 0; i < kPhoneConnects; ++i) {
    connect_ms.push_back(PhoneConnectMs(port, key));
    peak_kib = std::max(peak_kib, ResidentKib("RssAnon"));
  }
  const std::vector<double> mouse_ms = MouseMovesPastPacingMs(rig, kMouseMoves);
  stop = true;
  siege.join();
  Settle();
  const bool all =
      std::none_of(connect_ms.begin(), connect_ms.end(), [](double ms) { return ms < 0; });
  const double worst = all ? *std::max_element(connect_ms.begin(), connect_ms.end()) : -1;
  const double median = all ? Median(connect_ms) : -1;
  const double grown_mib = static_cast<double>(peak_kib - idle_kib) / 1024.0;
  std::fprintf(stderr,
               "a phone's connect (key and state) while another peer holds %d connections open: "
               "%d connects, median %.2f ms, worst %.2f ms%s; private memory %.2f MiB above idle\n",
               kHostileConnections, kPhoneConnects, median, worst,
               all ? "" : " (some never connected)", grown_mib);
  PrintRow({"Remote under attack: a phone's connect while another peer holds " +
                std::to_string(kHostileConnections) + " connections open (" +
                std::to_string(kPhoneConnects) + ", worst)",
            all ? Fixed(worst, 1) + " ms" : "no connect", "<= " + Fixed(kConnectGoalMs, 0) + " ms",
            all ? Fixed(worst / kConnectGoalMs, 2) : "-", Met(all && worst <= kConnectGoalMs)});
  const double mouse_worst = *std::max_element(mouse_ms.begin(), mouse_ms.end());
  std::fprintf(stderr,
               "a mouse move's frame while %d connections are held open: %d moves, past the "
               "pacing median %.3f ms, worst %.3f ms\n",
               kHostileConnections, kMouseMoves, Median(mouse_ms), mouse_worst);
  PrintRow({"Remote under attack: a mouse move's frame past its pacing while " +
                std::to_string(kHostileConnections) + " connections are held open (" +
                std::to_string(kMouseMoves) + ", worst)",
            Fixed(mouse_worst, 2) + " ms", "<= " + Fixed(kMouseGoalMs, 0) + " ms",
            Fixed(std::max(mouse_worst, 0.0) / kMouseGoalMs, 2), Met(mouse_worst <= kMouseGoalMs)});
  PrintRow({"Remote under attack: " + std::to_string(kHostileConnections) +
                " idle connections, the console's memory above idle",
            Fixed(grown_mib, 2) + " MiB", "<= " + Fixed(kMemoryGoalMib, 0) + " MiB",
            Fixed(std::max(grown_mib, 0.0) / kMemoryGoalMib, 2), Met(grown_mib <= kMemoryGoalMib)});
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  // The attackers' own thousand descriptors live in this process too: they get room of their
  // own above the usual limit, which the console's side never comes near.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // The key file goes to a folder of this run's own, not the user's configuration.
  QTemporaryDir user_configuration;
  qputenv("XDG_CONFIG_HOME", user_configuration.path().toLocal8Bit());
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  try {
    ConsoleRig rig;
    TForm1& form = rig.form();
    const int port = FreePort();
    form.IniFile->WriteSettings({{remote_keys::kRemote, remote_keys::kPort, port}});
    RemoteWindow remote(RemoteWindowHostOf(form), /*on_for_this_run=*/true);
    if (!remote.Server().IsRunning()) throw std::runtime_error("the remote did not start");
    const QString key = remote.Server().AddressWithKey().section(QLatin1Char('#'), 1);
    const std::string ping = std::string("\x89\x80\x00\x00\x00\x00", 6);
    const std::vector<Attack> attacks = {
        {"a POST of 100 GB",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 107374182400\r\n\r\n",
         "0123456789abcdef"},
        {"a chunked body without end",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10\r\n0123456789abcdef\r\n"},
        {"a header line without end", "GET / HTTP/1.1\r\nX-Long: ", "aaaaaaaaaaaaaaaa"},
        {"pipelined GET /remote.js never read", "",
         "GET /remote.js HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"},
        {"pings before the key, the pongs never read",
         "GET /socket HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nUpgrade: websocket\r\nConnection: "
         "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: "
         "13\r\nOrigin: http://127.0.0.1:PORT\r\n\r\n",
         ping},
    };
    for (const Attack& attack : attacks) MeasureAttack(attack, port);
    MeasureConnectUnderSiege(rig, port, key);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-remote-attacks: %s\n", failure.what());
    return 1;
  }
  return 0;
}
