#pragma once
// The console core with everything it is handed recorded: a store of channel positions, a frame
// sink and a clock that moves only when the console waits. Every frame, store and failure goes
// into one trail, each stamped with the milliseconds the waits have taken so far, so that a
// table row states exactly what a run of operator steps must give and when.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/channel_console.h"
#include "console/pacing.h"
#include "protocol/hex.h"

using Trail = std::vector<std::string>;

// "AC 25 26 0C 0D", written here rather than with the protocol's own conversion.
std::string SpacedHex(const Bytes& bytes);

class RecordingStore final : public LevelStore {
 public:
  explicit RecordingStore(std::map<int, int> stored) : stored_(std::move(stored)) {}

  int ReadPosition(int channel) const override;
  void WritePosition(int channel, int position) override;
  void WriteAllPositions(int position) override;

  // From now on every write (or only the single ones, so that a clear-all's replacement of all
  // positions goes through) fails with "refused" and changes nothing.
  void Refuse(bool all_too = true) {
    refusing_ = true;
    refusing_all_ = all_too;
  }
  // -1 when nothing is stored.
  int Stored(int channel) const;
  void Attach(Trail* trail, const int* now_ms) {
    trail_ = trail;
    now_ms_ = now_ms;
  }

 private:
  void Note(const std::string& what) const;

  std::map<int, int> stored_;
  bool refusing_ = false;
  bool refusing_all_ = false;
  Trail* trail_ = nullptr;
  const int* now_ms_ = nullptr;
};

class ConsoleRig final : private FrameSink {
 public:
  explicit ConsoleRig(std::map<int, int> stored = {});

  // Runs step; its frames, stores and failure (the what() of what it threw) go into the trail.
  template <typename Step>
  void Run(Step step) {
    try {
      step(console);
    } catch (const std::exception& failure) {
      Note(std::string("failure ") + failure.what());
    }
  }
  // Forgets the trail and lets a pause of a second pass, so that the next wait is a whole one
  // and the stamps count from 0.
  void Restart();
  // "page 3, raised 1=10 16=20": the page shown and, by fader number, every position not at rest.
  std::string Faders() const;

  RecordingStore store;
  Trail trail;
  int now_ms = 0;
  // Run once inside the next wait, as the time a real wait takes lets a surface's messages
  // arrive; it may set itself again.
  std::function<void()> while_waiting;
  // How long the line takes to carry each frame sent from now on: a slow line is free for the
  // next one only then.
  int frame_wire_ms = 0;

 private:
  void Send(const Bytes& frame) override;
  PacingClock::Clock::time_point LineFreeAt() const override { return line_free_at_; }
  void Note(const std::string& what) { trail.push_back(std::to_string(now_ms) + " " + what); }

  PacingClock::Clock::time_point now_;
  PacingClock::Clock::time_point origin_;  // where the stamps count from
  PacingClock::Clock::time_point line_free_at_{};
  PacingClock clock_;

 public:
  ChannelConsole console{store, *this, clock_};
};
