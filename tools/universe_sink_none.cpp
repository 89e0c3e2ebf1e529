// The universe sink of a build without libola: --ola is refused before the emulator starts.
#include "tools/universe_sink.h"

bool CanForwardToOla() { return false; }

std::unique_ptr<UniverseSink> StartUniverseSink(const OlaOptions&,
                                                std::function<void(const std::string&)>) {
  return std::make_unique<NoUniverseSink>();
}
