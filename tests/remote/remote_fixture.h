#pragma once
// What the remote's server tests stand it on: the console core with a recording store, line and
// clock, and its look book, behind the remote's own adapter; and a clock the test moves.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/look_book.h"
#include "remote/remote_clock.h"
#include "remote/remote_console.h"
#include "remote/window/remote_console_adapter.h"
#include "tests/console/console_trail.h"

// The book keeps its looks itself; where they are stored is no business of the remote.
class KeepingShelf final : public LookShelf {
 public:
  void Save(std::string_view, const LookPositions&) override {}
  void Remove(std::string_view) override {}
  void Rename(std::string_view, std::string_view) override {}
};

// A look with the channels of raised (channel, position) up and every other at rest.
inline Look LookOf(std::string name, const std::map<int, int>& raised = {}) {
  Look look{std::move(name), {}};
  look.positions.fill(255);
  for (const auto& [channel, position] : raised) {
    look.positions[static_cast<std::size_t>(channel - 1)] = static_cast<std::uint8_t>(position);
  }
  return look;
}

// The console core as the remote sees it: the frames and stores of the phones' requests go into
// the rig's trail; a failure the adapter's operations raise is kept, as the error box would show
// it. Without a timer the output stage's jobs (a recall, a release) run to their end inside the
// request.
class RemoteCore {
 public:
  explicit RemoteCore(std::vector<Look> looks = {}) : book(rig.console, shelf, std::move(looks)) {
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
  KeepingShelf shelf;
  LookBook book;
  std::vector<std::string> failures;
  RemoteConsoleAdapter adapter{rig.console,
                               [this](const std::function<void()>& operation) {
                                 try {
                                   operation();
                                 } catch (const std::exception& failure) {
                                   failures.push_back(failure.what());
                                 }
                               },
                               &book};
};

class FakeRemoteClock final : public RemoteClock {
 public:
  qint64 NowMs() const override { return now_; }
  void Advance(qint64 ms) { now_ += ms; }

 private:
  qint64 now_ = 1000;
};
