// Any bytes from a MIDI device, in any split, against the surface's rules: nothing may crash,
// hang or ask the console for a fader, position, page step, master or look out of range. The
// input's first byte picks a learn target (or none), the next splits the rest into messages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/mapping_text.h"
#include "midi/midi_surface.h"

namespace {

class CheckingConsole : public MidiConsole {
 public:
  int CurrentPage() const override { return page_; }
  int Position(int fader_index) const override { return positions_[Check(fader_index, 16)]; }
  bool IsPageAvailable(int page) const override { return page >= 0 && page < 16; }
  bool Blackout() const override { return blackout_; }
  int MasterValue() const override { return master_; }
  void SubmitMove(int fader_index, int position, const void* origin) override {
    Check(position, 256);
    Check(fader_index, 16);
    waiting_.push_back({[this, fader_index, position, origin] {
                          positions_[fader_index] = position;
                          surface->FaderMoved(fader_index, position, origin);
                        },
                        origin});
  }
  // The request is read when its turn comes, as the core's pending moves run it.
  void SubmitRequest(std::shared_ptr<const MidiRequest> request, const void* origin) override {
    if (!request) std::abort();
    waiting_.push_back({[this, request] { Run(*request); }, origin});
  }
  bool DrainMoves() override {
    if (waiting_.empty()) return false;
    const std::function<void()> next = std::move(waiting_.front().apply);
    waiting_.pop_front();
    next();
    return !waiting_.empty();
  }
  bool MovesWaiting() const override { return !waiting_.empty(); }
  void ForgetMoves(const void* origin) override {
    std::erase_if(waiting_, [origin](const Waiting& w) { return w.origin == origin; });
  }
  void SetBlackout(bool on, const void* origin) override {
    if (on == blackout_) return;
    blackout_ = on;
    surface->OutputChanged(blackout_, master_, origin);
  }
  void SetMasterValue(int value, const void* origin) override {
    master_ = Check(value, 128);
    surface->OutputChanged(blackout_, master_, origin);
  }
  MidiSurface* surface = nullptr;

 private:
  static int Check(int value, int end) {
    if (value < 0 || value >= end) std::abort();
    return value;
  }
  // A page switch steps over the usable pages (no further than the strip's ends); a recall
  // names one of the sixteen looks with a button.
  void Run(const MidiRequest& request) {
    if (request.kind == MidiRequest::Kind::kRecallLook) {
      Check(request.look - 1, kMidiLooks);
      return;
    }
    Check(request.page + 1, channel_layout::kPages + 1);
    Check(request.page_steps + channel_layout::kPages, 2 * channel_layout::kPages + 1);
    int page = IsPageAvailable(request.page) ? request.page : page_;
    page = std::clamp(page + request.page_steps, 0, 15);
    if (page == page_) return;
    page_ = page;
    surface->PageShown(page);
  }
  // The moves and steps waiting, in their order, as the console's pending moves keep them.
  struct Waiting {
    std::function<void()> apply;
    const void* origin;
  };
  int page_ = 0;
  int positions_[16] = {};
  bool blackout_ = false;
  int master_ = 127;
  std::deque<Waiting> waiting_;
};

class CheckingSender : public MidiSender {
 public:
  void Send(const MidiBytes& message) override {
    if (message.size() != 3 || (message[0] & 0x80) == 0 || message[1] > 127 || message[2] > 127) {
      std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  CheckingConsole console;
  CheckingSender sender;
  MidiInbox inbox;
  // Every kind of row bound: blackout, the master and the sixteen looks beside the defaults.
  MidiMapping mapping = MidiMapping::Default();
  mapping.Bind({MappingTarget::Kind::kBlackout, 0}, {ControlId::Kind::kNote, 0, 48});
  mapping.Bind({MappingTarget::Kind::kMaster, 0}, {ControlId::Kind::kControlChange, 0, 16});
  for (int look = 0; look < kMidiLooks; ++look) {
    mapping.Bind({MappingTarget::Kind::kLook, look}, {ControlId::Kind::kNote, 0, 60 + look});
  }
  mapping.Bind({MappingTarget::Kind::kLook, 15}, {ControlId::Kind::kControlChange, 1, 17});
  MidiSurface surface(console, sender, inbox, mapping);
  console.surface = &surface;
  bool again = false;
  surface.drain_later = [&again] { again = true; };
  const auto drain = [&] {
    do {
      again = false;
      surface.Drain();
    } while (again);
  };
  const std::vector<MappingTarget> targets = AllTargets();
  if (data[0] < targets.size()) surface.StartLearning(targets[data[0]]);
  const std::size_t chunk = data[1] % 8 + 1;
  for (std::size_t at = 2; at < size; at += chunk) {
    const std::size_t end = at + chunk < size ? at + chunk : size;
    inbox.Push(MidiBytes(data + at, data + end));
    if (data[at] == 0xF4) surface.Drain();  // one pass in the middle too
  }
  drain();
  surface.SendState();
  // The same bytes as a stored control.
  (void)ParseControlText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
