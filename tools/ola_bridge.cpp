#include "tools/ola_bridge.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// libola's headers are not clean under this project's warnings; they come in as system headers.
#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/io/Descriptor.h>
#include <ola/io/SelectServer.h>

#include "tools/frame_rate_meter.h"
#include "tools/ola_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kRetryMs = 1000;
// The refresh is checked this many times per interval, so that a quiet universe goes out again
// no later than one interval after the last send.
constexpr int kRefreshChecksPerInterval = 4;

}  // namespace

std::string OlaMissingNotice(const OlaAddress& address) {
  return "olad is not reachable at " + address.Text() +
         ": start it with `olad -l 3` (as a normal user, it refuses root); retrying every second";
}

class OlaBridge::Connection {
 public:
  Connection(OlaAddress address, unsigned universe, Notice notice,
             std::chrono::milliseconds refresh)
      : address_(std::move(address)),
        universe_(universe),
        notice_(std::move(notice)),
        refresh_(refresh),
        refresh_check_(std::max<std::chrono::milliseconds::rep>(
            1, refresh.count() / kRefreshChecksPerInterval)),
        wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        wake_(wake_fd_) {
    if (wake_fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    wake_.SetOnData(ola::NewCallback(this, &Connection::Drain));
    thread_ = std::thread([this] { Run(); });
  }

  ~Connection() {
    stopping_ = true;
    Wake();
    {
      // A send blocked on an olad that takes nothing would never return otherwise.
      std::lock_guard lock(mutex_);
      if (socket_fd_ >= 0) ::shutdown(socket_fd_, SHUT_RDWR);
    }
    thread_.join();
    ::close(wake_fd_);
  }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Forward(std::span<const std::uint8_t> slots) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      current_.assign(slots.begin(), slots.end());
      if (connected_) {
        if (queue_.size() >= kQueueLimit) {
          queue_.pop_front();
          ++dropped_;
        }
        wake = queue_.empty();
        queue_.push_back(current_);
      }
    }
    if (wake) Wake();
  }

  OlaBridgeStatus Status() const {
    std::lock_guard lock(mutex_);
    return {connected_, sent_, rate_.PerSecond(FrameRateMeter::Clock::now()), dropped_};
  }

  const OlaAddress& address() const { return address_; }
  unsigned universe() const { return universe_; }

 private:
  // A refresh is the universe again, unchanged: it is not counted as forwarded.
  enum class Kind { kChange, kRefresh };

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
  }

  void Run() {
    select_server_.AddReadDescriptor(&wake_);
    select_server_.RegisterRepeatingTimeout(static_cast<unsigned>(refresh_check_.count()),
                                            ola::NewCallback(this, &Connection::RefreshIfQuiet));
    Reconnect();
    select_server_.Run();
    DropConnection();
    select_server_.RemoveReadDescriptor(&wake_);
  }

  // On the bridge's thread from here on.

  void Reconnect() {
    DropConnection();
    if (stopping_) return;
    auto connection =
        std::make_unique<OlaConnection>(address_, select_server_, [this] { Closed(); });
    if (!connection->connected()) {
      if (!retrying_) notice_(OlaMissingNotice(address_));
      retrying_ = true;
      ScheduleReconnect();
      return;
    }
    connection_ = std::move(connection);
    {
      std::lock_guard lock(mutex_);
      socket_fd_ = connection_->fd();
    }
    retrying_ = false;
    notice_("connected to olad at " + address_.Text() + ", sending to universe " +
            std::to_string(universe_));
    std::vector<std::uint8_t> current;
    {
      std::lock_guard lock(mutex_);
      queue_.clear();  // the current universe holds every change made while away
      current = CurrentUniverse();
      connected_ = true;
    }
    Send(current, Kind::kChange);
  }

  // Before the first change the box holds 512 slots at 0.
  std::vector<std::uint8_t> CurrentUniverse() const {
    return current_.empty() ? std::vector<std::uint8_t>(512, 0) : current_;
  }

  // The universe again when nothing has gone out for nearly an interval. Waiting changes are
  // Drain's: a refresh sent before them would put the newest state ahead of older ones.
  bool RefreshIfQuiet() {
    if (Clock::now() - last_send_ + refresh_check_ < refresh_) return true;
    std::vector<std::uint8_t> current;
    {
      std::lock_guard lock(mutex_);
      if (!connected_ || !queue_.empty()) return true;
      current = CurrentUniverse();
    }
    Send(current, Kind::kRefresh);
    return true;  // keeps the timeout repeating
  }

  void ScheduleReconnect() {
    select_server_.RegisterSingleTimeout(kRetryMs,
                                         ola::NewSingleCallback(this, &Connection::Reconnect));
  }

  // libola calls this from inside the client, so the client is dropped later, on the retry.
  void Closed() {
    {
      std::lock_guard lock(mutex_);
      connected_ = false;
      queue_.clear();
    }
    notice_("lost olad at " + address_.Text() + "; retrying every second");
    retrying_ = true;
    ScheduleReconnect();
  }

  void DropConnection() {
    {
      std::lock_guard lock(mutex_);
      socket_fd_ = -1;
    }
    connection_.reset();
  }

  void Drain() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wake_fd_, &count, sizeof count);
    if (stopping_) {
      select_server_.Terminate();
      return;
    }
    for (;;) {
      std::vector<std::uint8_t> slots;
      {
        std::lock_guard lock(mutex_);
        if (!connected_ || queue_.empty()) return;
        slots = std::move(queue_.front());
        queue_.pop_front();
      }
      Send(slots, Kind::kChange);
    }
  }

  void Send(const std::vector<std::uint8_t>& slots, Kind kind) {
    const ola::DmxBuffer buffer(slots.data(), static_cast<unsigned>(slots.size()));
    // Without a callback libola streams the data: no reply to wait for.
    connection_->client().SendDMX(universe_, buffer, ola::client::SendDMXArgs());
    last_send_ = Clock::now();
    if (kind == Kind::kRefresh) return;
    std::lock_guard lock(mutex_);
    ++sent_;
    rate_.Add(FrameRateMeter::Clock::now());
  }

  const OlaAddress address_;
  const unsigned universe_;
  const Notice notice_;
  const std::chrono::milliseconds refresh_;
  const std::chrono::milliseconds refresh_check_;
  std::atomic<bool> stopping_ = false;
  const int wake_fd_;
  ola::io::UnmanagedFileDescriptor wake_;
  ola::io::SelectServer select_server_;
  std::unique_ptr<OlaConnection> connection_;
  bool retrying_ = false;
  Clock::time_point last_send_{};

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> current_;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool connected_ = false;
  int socket_fd_ = -1;  // until the connection closes it
  std::size_t sent_ = 0;
  std::size_t dropped_ = 0;
  mutable FrameRateMeter rate_;

  std::thread thread_;  // joined in the destructor, before anything above goes
};

OlaBridge::OlaBridge(OlaAddress address, unsigned universe, Notice notice,
                     std::chrono::milliseconds refresh)
    : connection_(
          std::make_unique<Connection>(std::move(address), universe, std::move(notice), refresh)) {}

OlaBridge::~OlaBridge() = default;

void OlaBridge::Forward(std::span<const std::uint8_t> slots) { connection_->Forward(slots); }

OlaBridgeStatus OlaBridge::Status() const { return connection_->Status(); }

std::string OlaBridge::StatusLine() const {
  const OlaBridgeStatus status = Status();
  const std::string where = address().Text();
  std::string line = "OLA universe " + std::to_string(universe()) + ": ";
  line += status.connected
              ? "connected to " + where
              : "olad not reachable at " + where + " (start it: olad -l 3), retrying every second";
  line += "   Forwarded: " + std::to_string(status.frames_sent) + " (" +
          std::to_string(status.frames_per_second) + "/s)";
  if (status.frames_dropped > 0) line += "   Dropped: " + std::to_string(status.frames_dropped);
  return line;
}

const OlaAddress& OlaBridge::address() const { return connection_->address(); }

unsigned OlaBridge::universe() const { return connection_->universe(); }
