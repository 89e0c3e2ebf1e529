#pragma once
// The MIDI surface on the console core, with a recording store, line and clock (ConsoleRig), a
// look book of two looks, a recording sender for the feedback and the window's event loop
// played by hand: what every MIDI surface test stands on.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/look_book.h"
#include "midi/midi_surface.h"
#include "midi/window/midi_console_adapter.h"
#include "tests/console/console_trail.h"

// What the core did for the surface: its moves and page switches, as the core tells them.
class AskedOfConsole final : public ConsoleObserver {
 public:
  struct Call {
    std::string what;  // "move", "page", or an "event" of the test's own
    int index = 0;
    int position = 0;
    friend bool operator==(const Call&, const Call&) = default;
    friend void PrintTo(const Call& call, std::ostream* out) {
      *out << call.what << " " << call.index << " " << call.position;
    }
  };

  AskedOfConsole(ChannelConsole& console, const void* surface)
      : console_(console), surface_(surface) {
    console_.AddObserver(this);
  }
  ~AskedOfConsole() override { console_.RemoveObserver(this); }

  std::vector<Call> calls;

 private:
  void FaderMoved(int fader_index, int /*channel*/, int position, const void* origin) override {
    if (origin == surface_) calls.push_back({"move", fader_index, position});
  }
  void PageShown(int page, const void* origin) override {
    if (origin == surface_) calls.push_back({"page", page, 0});
  }

  ChannelConsole& console_;
  const void* surface_;
};

class RecordingSender : public MidiSender {
 public:
  void Send(const MidiBytes& message) override { sent.push_back(message); }
  std::vector<MidiBytes> sent;
};

// A looks file that takes whatever it is given.
class AcceptingShelf final : public LookShelf {
 public:
  void Save(std::string_view /*name*/, const LookPositions& /*positions*/) override {}
  void Remove(std::string_view /*name*/) override {}
  void Rename(std::string_view /*from*/, std::string_view /*to*/) override {}
};

// Look 1 "Wash": channel 1 at the top, channel 2 at 128; look 2 "Back": channel 17 (page 2) at
// the top; every other channel at rest.
inline std::vector<Look> TwoLooks() {
  Look wash{"Wash", {}};
  wash.positions.fill(255);
  wash.positions[0] = 0;
  wash.positions[1] = 128;
  Look back{"Back", {}};
  back.positions.fill(255);
  back.positions[16] = 0;
  return {wash, back};
}

// Channel count index: 0 = 96 channels (6 pages), 1 = 256 (16), 2 = 512 (32).
constexpr int k6Pages = 0;
constexpr int k32Pages = 2;

class MidiSurfaceTest : public ::testing::Test {
 protected:
  MidiSurfaceTest() {
    adapter_.SetSurface(&surface_);
    surface_.drain_later = [this] { Post([this] { surface_.Drain(); }); };
    rig_.console.SetMarkAfterBreak(0);  // 10 ms between frames
    UsePages(k32Pages);
  }
  ~MidiSurfaceTest() override { adapter_.SetSurface(nullptr); }

  void UsePages(int channel_count_index) {
    rig_.console.SetChannelCount(channel_count_index);
    rig_.Restart();
  }
  void Play(const MidiBytes& bytes) { inbox_.Push(bytes); }
  // The window's event loop: what was posted runs in turn until nothing is left. A pass that
  // fails ends there, as the window's error boundary ends it.
  void Post(std::function<void()> event) { posted_.push_back(std::move(event)); }
  void DrainAll() {
    Guarded([this] { surface_.Drain(); });
    while (!posted_.empty()) {
      const std::function<void()> event = std::move(posted_.front());
      posted_.pop_front();
      Guarded(event);
    }
  }
  void PlayAndDrain(const MidiBytes& bytes) {
    Play(bytes);
    DrainAll();
  }
  void Guarded(const std::function<void()>& event) {
    try {
      event();
    } catch (const std::exception& failure) {
      failures_.push_back(failure.what());
    }
  }
  std::vector<AskedOfConsole::Call>& Calls() { return asked_.calls; }

  ConsoleRig rig_;
  AcceptingShelf shelf_;
  LookBook book_{rig_.console, shelf_, TwoLooks()};
  MidiConsoleAdapter adapter_{rig_.console, &book_};
  RecordingSender sender_;
  MidiInbox inbox_;
  MidiSurface surface_{adapter_, sender_, inbox_, MidiMapping::Default()};
  AskedOfConsole asked_{rig_.console, &surface_};
  std::deque<std::function<void()>> posted_;
  std::vector<std::string> failures_;
};
