#pragma once
// Where the emulated box's universe goes after each change it takes: to olad through the OLA
// bridge when --ola asks for it, otherwise nowhere. Whether this build has the bridge at all
// (it needs libola) is settled by which of universe_sink_ola.cpp or universe_sink_none.cpp it
// links, so the emulator itself has no build switch.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "tools/ola_options.h"

class UniverseSink {
 public:
  virtual ~UniverseSink() = default;
  // The slots the box puts on its line (as many as its channel count).
  virtual void Forward(std::span<const std::uint8_t> slots) = 0;
  // The sink's state in one line, for the live view; empty when there is nothing to show.
  virtual std::string StatusLine() const = 0;
};

// Forwards nothing: the emulator without --ola.
class NoUniverseSink final : public UniverseSink {
 public:
  void Forward(std::span<const std::uint8_t>) override {}
  std::string StatusLine() const override { return {}; }
};

// Whether this build can forward to olad.
bool CanForwardToOla();

// The sink the options ask for: the bridge to olad for --ola, else a NoUniverseSink. notice
// gets each change of the bridge's connection as a line of text, on the bridge's thread.
std::unique_ptr<UniverseSink> StartUniverseSink(const OlaOptions& ola,
                                                std::function<void(const std::string&)> notice);
