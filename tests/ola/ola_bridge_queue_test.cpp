// The bridge against an olad that accepts the connection and then takes nothing: the line side
// never waits, the changes beyond what the socket and the queue hold are dropped and counted,
// and once olad reads again the last change still arrives.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "private_network_test.h"
#include "tools/ola_bridge.h"
#include "tools/ola_options.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWatchdog = 30s;  // only catches a hang
// Far more than the loopback socket's buffers and the bridge's queue hold together.
constexpr int kChanges = 100000;

std::array<std::uint8_t, 512> Slots(int change) {
  std::array<std::uint8_t, 512> slots{};
  slots[0] = static_cast<std::uint8_t>(change % 256);
  slots[1] = static_cast<std::uint8_t>(change / 256 % 256);
  return slots;
}

template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = Clock::now() + kWatchdog;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// An olad that takes the bridge's connection and reads nothing until told.
class OlaBridgeQueueTest : public PrivateNetworkTest {
 protected:
  void SetUp() override {
    PrivateNetworkTest::SetUp();
    if (IsSkipped()) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener_, 1), 0);
    ASSERT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  void TearDown() override {
    if (olad_ >= 0) ::close(olad_);
    if (listener_ >= 0) ::close(listener_);
  }

  // A bridge connected to it.
  std::unique_ptr<OlaBridge> Connect() {
    auto bridge = std::make_unique<OlaBridge>(
        OlaAddress{"127.0.0.1", port_}, 1, [](const std::string&) {}, kOlaDefaultRefresh);
    pollfd incoming{listener_, POLLIN, 0};
    EXPECT_EQ(::poll(&incoming, 1, static_cast<int>(std::chrono::milliseconds(kWatchdog).count())),
              1);
    olad_ = ::accept(listener_, nullptr, nullptr);
    EXPECT_GE(olad_, 0);
    EXPECT_TRUE(WaitUntil([&] { return bridge->Status().connected; }));
    return bridge;
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  int olad_ = -1;  // its end of the connection
};

TEST_F(OlaBridgeQueueTest, OladThatTakesNothingNeverHoldsUpTheLineAndTheLastChangeArrives) {
  const std::unique_ptr<OlaBridge> connected = Connect();
  ASSERT_FALSE(HasFailure());
  OlaBridge& bridge = *connected;
  const int olad = olad_;

  // Returns every time although nothing is read: a hang here is the fault.
  for (int change = 0; change < kChanges; ++change) bridge.Forward(Slots(change));
  EXPECT_GT(bridge.Status().frames_dropped, 0u);

  std::atomic<bool> reading = true;
  std::vector<std::uint8_t> tail;  // the last bytes olad got
  std::mutex tail_mutex;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(1 << 16);
    while (reading) {
      pollfd readable{olad, POLLIN, 0};
      if (::poll(&readable, 1, 50) != 1) continue;
      const ssize_t n = ::read(olad, buffer.data(), buffer.size());
      if (n <= 0) break;
      std::lock_guard lock(tail_mutex);
      tail.insert(tail.end(), buffer.begin(), buffer.begin() + n);
      if (tail.size() > 4096) tail.erase(tail.begin(), tail.end() - 4096);
    }
  });
  // The universe sent on connecting, and every change either sent or dropped.
  const bool accounted = WaitUntil([&] {
    const OlaBridgeStatus status = bridge.Status();
    return status.frames_sent + status.frames_dropped == kChanges + 1;
  });
  // The last message may still be on its way through the socket.
  const std::array<std::uint8_t, 512> last = Slots(kChanges - 1);
  const bool last_arrived = WaitUntil([&] {
    std::lock_guard lock(tail_mutex);
    return std::search(tail.begin(), tail.end(), last.begin(), last.end()) != tail.end();
  });
  reading = false;
  reader.join();
  EXPECT_TRUE(accounted) << "sent " << bridge.Status().frames_sent << ", dropped "
                         << bridge.Status().frames_dropped;
  EXPECT_TRUE(last_arrived);
}

TEST_F(OlaBridgeQueueTest, EndsWhileOladTakesNothing) {
  std::unique_ptr<OlaBridge> bridge = Connect();
  ASSERT_FALSE(HasFailure());
  for (int change = 0; change < kChanges; ++change) bridge->Forward(Slots(change));
  // Its thread is stuck in a send to olad by now; a hang here is the fault.
  bridge.reset();
}

}  // namespace
