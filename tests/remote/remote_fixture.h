#pragma once
// What the remote's server tests stand it on: the console core with a recording store, line and
// clock behind the remote's own adapter; for the tests of the server's limits, a console that
// only records what it was asked; and a clock the test moves.

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "remote/remote_clock.h"
#include "remote/remote_console.h"
#include "remote/window/remote_console_adapter.h"
#include "tests/console/console_trail.h"

// The console core as the remote sees it: the frames and stores of the phones' moves go into the
// rig's trail; a failure the adapter's operations raise is kept, as the error box would show it.
class RemoteCore {
 public:
  RemoteCore() {
    rig.console.SetMarkAfterBreak(0);  // 10 ms between frames
    rig.Restart();
  }
  // The trail's frames, without their stamps.
  std::vector<std::string> Frames() const {
    std::vector<std::string> frames;
    for (const std::string& entry : rig.trail) {
      const std::size_t at = entry.find(" frame ");
      if (at != std::string::npos) frames.push_back(entry.substr(at + 7));
    }
    return frames;
  }

  ConsoleRig rig;
  std::vector<std::string> failures;
  RemoteConsoleAdapter adapter{rig.console, [this](const std::function<void()>& operation) {
                                 try {
                                   operation();
                                 } catch (const std::exception& failure) {
                                   failures.push_back(failure.what());
                                 }
                               }};
};

// The console as the remote sees it, recording what it was asked.
class RecordingConsole final : public RemoteConsole {
 public:
  struct Move {
    int channel;
    int position;
    bool operator==(const Move&) const = default;
  };
  int page = 0;
  std::array<int, 16> positions{};
  std::array<bool, 32> available{};
  std::vector<Move> moves;
  std::vector<std::tuple<int, int, const void*>> submitted;
  int clears = 0;
  RemoteConsoleObserver* observer = nullptr;

  RecordingConsole() {
    positions.fill(255);
    available.fill(true);
  }
  int CurrentPage() const override { return page; }
  int ChannelOf(int i) const override { return page * 16 + i + 1; }
  int Position(int i) const override { return positions[i]; }
  bool IsPageAvailable(int p) const override { return available[p]; }
  bool IsPortOpen() const override { return true; }
  // Every submitted move is drained at once (the console core coalesces; its own tests show it).
  bool SubmitMove(int channel, int position, const void* origin) override {
    submitted.push_back({channel, position, origin});
    return submitted.size() == 1;
  }
  bool DrainMoves() override {
    for (const auto& [channel, position, origin] : std::exchange(submitted, {})) {
      const int index = channel - page * 16 - 1;
      if (index < 0 || index >= 16) continue;
      moves.push_back({channel, position});
      positions[index] = position;
      if (observer) observer->FaderMoved(index, channel, position, origin);
    }
    return false;
  }
  bool ShowPage(int p, const void*) override {
    if (!available[p]) return false;
    page = p;
    if (observer) observer->PageShown(p);
    return true;
  }
  void ClearAll(const void*) override { ++clears; }
  void SetObserver(RemoteConsoleObserver* o) override { observer = o; }
};

class FakeRemoteClock final : public RemoteClock {
 public:
  qint64 NowMs() const override { return now_; }
  void Advance(qint64 ms) { now_ += ms; }

 private:
  qint64 now_ = 1000;
};
