#pragma once
// Forwards the emulated box's universe to a universe of olad, the Open Lighting Architecture's
// daemon, which drives Art-Net and sACN nodes and USB DMX widgets. It runs on a thread of its
// own: the line side only queues a copy of the slots and never waits on olad. Every change is
// one send, in order; none is merged into the next. While nothing changes, the current universe
// is sent again at least once per refresh interval: olad passes on only what it is given, and
// sACN receivers take a source that falls silent for a few seconds as lost. When olad is missing
// or goes away the bridge says so, retries every second and sends the current universe again
// once it is back.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "tools/ola_address.h"

struct OlaBridgeStatus {
  bool connected = false;
  std::size_t frames_sent = 0;  // changes, and the universe sent on connecting; no refreshes
  std::size_t frames_per_second = 0;
  // Changes given up because olad took them slower than they came (see kQueueLimit).
  std::size_t frames_dropped = 0;
};

class OlaBridge {
 public:
  // Changes waiting for olad, at most; beyond it the oldest waiting change is dropped and
  // counted, never the newest, so the last level of a run always arrives. At the console's
  // fastest pacing this is forty seconds of an olad that takes nothing.
  static constexpr std::size_t kQueueLimit = 4096;

  // Called on the bridge's thread with each change of the connection, as a line of text.
  using Notice = std::function<void(const std::string&)>;

  // Starts connecting at once. refresh: the longest time olad goes without the universe while
  // connected.
  OlaBridge(OlaAddress address, unsigned universe, Notice notice,
            std::chrono::milliseconds refresh);
  ~OlaBridge();
  OlaBridge(const OlaBridge&) = delete;
  OlaBridge& operator=(const OlaBridge&) = delete;

  // The box's universe after a change: the slots it puts on its line (its channel count).
  void Forward(std::span<const std::uint8_t> slots);

  OlaBridgeStatus Status() const;
  // The state in one line, for the emulator's live view.
  std::string StatusLine() const;
  const OlaAddress& address() const;
  unsigned universe() const;

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
};

// Notices the bridge gives, shared with the emulator's help text and the tests.
std::string OlaMissingNotice(const OlaAddress& address);
