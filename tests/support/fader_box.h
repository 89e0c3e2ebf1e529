#pragma once
// A MIDI fader box played by a test or a bench: a port it plays from ("FaderBoxOut:faders" on
// JACK) and one it hears on ("FaderBoxIn:lights"), with the moment each message arrived.
// Link RtMidi to use it.

#include <RtMidi.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class FaderBox {
 public:
  using Clock = std::chrono::steady_clock;
  using Message = std::vector<unsigned char>;

  explicit FaderBox(RtMidi::Api api) : api_(api) { Plug(); }

  void Plug() {
    out_ = std::make_unique<RtMidiOut>(api_, "FaderBoxOut");
    out_->openVirtualPort("faders");
    in_ = std::make_unique<RtMidiIn>(api_, "FaderBoxIn");
    in_->setCallback(&FaderBox::Heard, this);
    in_->openVirtualPort("lights");
  }
  void Unplug() {
    out_.reset();
    in_.reset();
  }
  void Play(const Message& message) { out_->sendMessage(&message); }
  std::vector<Message> Heard() {
    const std::lock_guard lock(mutex_);
    return heard_;
  }
  std::vector<Clock::time_point> HeardAt() {
    const std::lock_guard lock(mutex_);
    return heard_at_;
  }
  void Forget() {
    const std::lock_guard lock(mutex_);
    heard_.clear();
    heard_at_.clear();
  }

 private:
  static void Heard(double, Message* message, void* self) {
    auto* box = static_cast<FaderBox*>(self);
    const std::lock_guard lock(box->mutex_);
    box->heard_.push_back(*message);
    box->heard_at_.push_back(Clock::now());
  }

  RtMidi::Api api_;
  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<RtMidiIn> in_;
  std::mutex mutex_;
  std::vector<Message> heard_;
  std::vector<Clock::time_point> heard_at_;
};
