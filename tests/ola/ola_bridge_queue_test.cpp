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
#include <mutex>
#include <thread>
#include <vector>

#include "private_network_state.h"
#include "tools/ola_bridge.h"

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

TEST(OlaBridgeQueueTest, OladThatTakesNothingNeverHoldsUpTheLineAndTheLastChangeArrives) {
  if (!PrivateNetworkFailure().empty()) {
    GTEST_SKIP() << "no private network namespace: " << PrivateNetworkFailure();
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  OlaBridge bridge({"127.0.0.1", ntohs(address.sin_port)}, 1, [](const std::string&) {});
  pollfd incoming{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&incoming, 1, static_cast<int>(std::chrono::milliseconds(kWatchdog).count())),
            1);
  const int olad = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(olad, 0);
  ASSERT_TRUE(WaitUntil([&] { return bridge.Status().connected; }));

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
  ::close(olad);
  ::close(listener);
  EXPECT_TRUE(accounted) << "sent " << bridge.Status().frames_sent << ", dropped "
                         << bridge.Status().frames_dropped;
  EXPECT_TRUE(last_arrived);
}

}  // namespace
