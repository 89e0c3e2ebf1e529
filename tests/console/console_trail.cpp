/*
 * Records what the console does as stamped text. The console writes to the store and hands its
 * frames to Send, and both append to one trail. The stamps read now_ms, which advances only when
 * the console waits on the clock, so a run gives the same times on every machine.
 */
#include "tests/console/console_trail.h"

#include <chrono>
#include <utility>

std::string SpacedHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

int RecordingStore::ReadPosition(int channel) const {
  const auto stored = stored_.find(channel);
  // A channel without an entry reads as rest, whereas Stored gives -1 and so tells the two apart.
  return stored == stored_.end() ? 255 : stored->second;
}

void RecordingStore::Note(const std::string& what) const {
  if (trail_ != nullptr) trail_->push_back(std::to_string(*now_ms_) + " " + what);
}

void RecordingStore::WritePosition(int channel, int position) {
  const std::string entry = std::to_string(channel) + "=" + std::to_string(position);
  if (refusing_) {
    Note("refused " + entry);
    throw std::runtime_error("refused");
  }
  stored_[channel] = position;
  Note("store " + entry);
}

void RecordingStore::WriteAllPositions(int position) {
  const std::string entry = "all=" + std::to_string(position);
  if (refusing_all_) {
    Note("refused " + entry);
    throw std::runtime_error("refused");
  }
  for (int channel = 1; channel <= 512; ++channel) stored_[channel] = position;
  Note("store " + entry);
}

int RecordingStore::Stored(int channel) const {
  const auto stored = stored_.find(channel);
  return stored == stored_.end() ? -1 : stored->second;
}

namespace {
// Far from the clock's epoch, like a machine that has been up for a while.
constexpr PacingClock::Clock::time_point kStart{std::chrono::hours(100)};
}  // namespace

ConsoleRig::ConsoleRig(std::map<int, int> stored)
    : store(std::move(stored)),
      now_(kStart),
      origin_(kStart),
      clock_(PacingClock::TimeSource{
          [this] { return now_; },
          [this](PacingClock::Clock::time_point end) {
            // A wait that is already over must neither turn the clock back nor run the hook.
            if (end <= now_) return;
            now_ = end;
            now_ms = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now_ - origin_).count());
            // The hook is emptied before it is called, so one that sets itself again stays set for
            // the next wait.
            if (while_waiting) std::exchange(while_waiting, nullptr)();
          }}) {
  // The console is already constructed here; a write made before this point leaves no entry.
  store.Attach(&trail, &now_ms);
}

void ConsoleRig::Restart() {
  now_ += std::chrono::seconds(1);
  origin_ = now_;
  now_ms = 0;
  trail.clear();
}

std::string ConsoleRig::Faders() const {
  std::string text = "page " + std::to_string(console.CurrentPage() + 1) + ", raised";
  bool any = false;
  for (int i = 0; i < 16; ++i) {
    if (console.Position(i) == 255) continue;
    text += " " + std::to_string(i + 1) + "=" + std::to_string(console.Position(i));
    any = true;
  }
  return any ? text : text + " none";
}

void ConsoleRig::Send(const Bytes& frame) {
  Note("frame " + SpacedHex(frame));
  // The line is busy from the moment of sending, and the clock itself does not move here.
  line_free_at_ = now_ + std::chrono::milliseconds(frame_wire_ms);
}
