// The universe sink of a build with libola.
#include <signal.h>

#include <string>
#include <utility>

#include "tools/ola_bridge.h"
#include "tools/universe_sink.h"

namespace {

class OlaUniverseSink final : public UniverseSink {
 public:
  OlaUniverseSink(const OlaOptions& ola, OlaBridge::Notice notice)
      : bridge_(ola.address, *ola.universe, std::move(notice), ola.refresh) {}
  void Forward(std::span<const std::uint8_t> slots) override { bridge_.Forward(slots); }
  std::string StatusLine() const override { return bridge_.StatusLine(); }
  // What the live view shows as Dropped: the changes olad fell too far behind for.
  std::string EndLine() const override {
    return "OLA: " + std::to_string(bridge_.Status().frames_dropped) + " changes dropped";
  }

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
