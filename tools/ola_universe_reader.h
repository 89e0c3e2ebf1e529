#pragma once
// A second client of olad that records every update of one universe as olad hands it on, with
// the moment it arrived; and a one-off fetch of a universe's current slots.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct ReceivedUniverse {
  std::chrono::steady_clock::time_point time;
  std::vector<std::uint8_t> slots;
};

class OlaUniverseReader {
 public:
  // Connects to olad on this machine's default port and registers for the universe; ready()
  // tells whether that worked.
  explicit OlaUniverseReader(unsigned universe);
  ~OlaUniverseReader();
  OlaUniverseReader(const OlaUniverseReader&) = delete;
  OlaUniverseReader& operator=(const OlaUniverseReader&) = delete;

  bool ready() const { return ready_; }

  // Waits until count updates in all have come; false if they have not within timeout.
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout);
  std::vector<ReceivedUniverse> Received() const;

 private:
  class Client;
  void Add(ReceivedUniverse update);

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ReceivedUniverse> received_;
  bool ready_ = false;
  std::unique_ptr<Client> client_;
};

// The universe's slots as olad holds them now; nothing if olad does not answer.
std::optional<std::vector<std::uint8_t>> FetchOlaUniverse(unsigned universe);
