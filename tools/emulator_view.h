#pragma once
// The emulator's live view in the terminal (ncurses): the three line settings, frame counts and
// a grid of the 512 levels, sixteen to a row as the console's pages show them.

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

#include "tools/interface_state.h"

struct LineCounts {
  std::size_t frames = 0;
  std::size_t frames_per_second = 0;
  std::size_t skipped_bytes = 0;  // garbage and the bytes of bad frames
  std::size_t bad_frames = 0;     // unknown command or missing terminator
  std::size_t rejected_frames = 0;
  std::string ola;         // state of the forwarding to olad; empty when it is off
  bool unplugged = false;  // the plug is pulled: no device until it is put back
};

class EmulatorView {
 public:
  using Clock = std::chrono::steady_clock;

  // Takes over the terminal.
  explicit EmulatorView(std::string port_path);
  // Gives the terminal back as it was.
  ~EmulatorView();
  EmulatorView(const EmulatorView&) = delete;
  EmulatorView& operator=(const EmulatorView&) = delete;

  enum class Request { kNone, kQuit, kPullPlug };
  // Takes the keys typed so far (arrows and page keys scroll the grid); what the last of q
  // (quit) and u (pull the plug and put it back) asked for.
  Request HandleKeys();
  // The device changes each time the plug is put back.
  void SetPortPath(std::string port_path) { port_path_ = std::move(port_path); }
  // Redraws everything; levels that changed within the last second stand out.
  void Draw(const InterfaceState& state, const LineCounts& counts, Clock::time_point now);

 private:
  std::string port_path_;
  int first_row_ = 0;  // grid row shown at the top
  std::array<int, InterfaceState::kChannels> shown_levels_{};
  std::array<Clock::time_point, InterfaceState::kChannels> changed_at_{};
};
