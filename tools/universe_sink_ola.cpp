// The universe sink of a build with libola.
#include <signal.h>

#include <utility>

#include "tools/ola_bridge.h"
#include "tools/universe_sink.h"

namespace {

class OlaUniverseSink final : public UniverseSink {
 public:
  OlaUniverseSink(const OlaOptions& ola, OlaBridge::Notice notice)
      : bridge_(ola.address, *ola.universe, std::move(notice)) {}
  void Forward(std::span<const std::uint8_t> slots) override { bridge_.Forward(slots); }
  std::string StatusLine() const override { return bridge_.StatusLine(); }

 private:
  OlaBridge bridge_;
};

}  // namespace

bool CanForwardToOla() { return true; }

std::unique_ptr<UniverseSink> StartUniverseSink(const OlaOptions& ola,
                                                std::function<void(const std::string&)> notice) {
  if (!ola.universe) return std::make_unique<NoUniverseSink>();
  // A vanished olad must not end the emulator through SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<OlaUniverseSink>(ola, std::move(notice));
}
