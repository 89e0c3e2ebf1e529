// Stands in for the DMX interface box: opens a pseudo-terminal, links it under a name that stays
// the same from run to run, decodes every frame the console sends and shows what the box would
// hold. Runs until Ctrl-C, SIGTERM, its terminal closing or (in the live view) q, and removes
// the link however it ends short of SIGKILL or a crash. The live view's u, or SIGUSR1,
// pulls the plug and puts it back after a pause: a new device under the same link, dark.
//
//   dmx-interface-emulator          live view (ncurses)
//   dmx-interface-emulator --log    first line: the device; then one line per frame:
//                                   <monotonic seconds> <frame in hex> <meaning>
//   ... --ola UNIVERSE              also sends each change of the universe to olad (OLA), and
//                                   the universe again while it does not change
//   --link PATH                     the link's name (default: DeviceLink::DefaultPath())

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame_decoder.h"
#include "protocol/frames.h"
#include "tools/device_link.h"
#include "tools/emulator_view.h"
#include "tools/frame_rate_meter.h"
#include "tools/frame_text.h"
#include "tools/interface_state.h"
#include "tools/ola_options.h"
#include "tools/pseudo_terminal.h"
#include "tools/universe_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kRedrawInterval{100};

double Seconds(Clock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Every signal whose default would end the process on the spot, leaving the link behind:
// instead they end the main loop, which removes the link and gives the terminal back.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// The ending signals and SIGUSR1 arrive through a descriptor, so the main loop's poll sees them.
// -1 when that cannot be set up.
int OpenSignalDescriptor() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int ending : kEndingSignals) sigaddset(&signals, ending);
  sigaddset(&signals, SIGUSR1);  // pulls the plug and puts it back, for scripts and tests
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

int Usage(std::FILE* out) {
  std::fprintf(
      out,
      "usage: dmx-interface-emulator [--log] [--link PATH]\n"
      "                              [--ola UNIVERSE [--ola-host HOST] [--ola-port PORT]\n"
      "                                              [--ola-refresh MS]]\n"
      "Opens a pseudo-terminal and shows what a DMX interface box would do with the frames\n"
      "the console sends to it. Type the port it names into the console's port selector.\n"
      "  --log         one line per frame (monotonic seconds, bytes, meaning) instead of the\n"
      "                live view; the first line names the device\n"
      "  u (live view) or SIGUSR1 pulls the plug and puts it back 2 s later: a new device\n"
      "                under the same link, starting dark\n"
      "  --link PATH   the port's name, a link to the device made at start and removed at the\n"
      "                end (default %s)\n",
      DeviceLink::DefaultPath().c_str());
  std::fputs(kOlaUsage, out);
  return out == stdout ? 0 : 2;
}

class Emulator {
 public:
  // Nothing is forwarded before the first change: the bridge sends the box's starting universe
  // (512 slots at 0) itself once it is connected, and a forward of its own here would reach
  // olad a second time whenever the bridge connects first.
  Emulator(PseudoTerminal& line, bool log, UniverseSink& sink)
      : line_(line), log_(log), sink_(sink) {}

  // Returns false once the interface end cannot be read any more.
  bool TakeWhatArrived() {
    std::optional<ReceivedChunk> chunk;
    try {
      chunk = line_.ReadAvailable();
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "dmx-interface-emulator: %s\n", failure.what());
      return false;
    }
    if (!chunk) return true;
    const std::size_t skipped_before = decoder_.skipped_bytes();
    for (const DecodedFrame& frame : decoder_.Feed(chunk->bytes)) {
      const std::size_t rejected_before = state_.rejected_frames();
      state_.Apply(frame);
      rate_.Add(chunk->time);
      // Break and mark-after-break only shape the box's own line: nothing to forward.
      if (state_.rejected_frames() == rejected_before && frame.command != command::kBreak &&
          frame.command != command::kMarkAfterBreak) {
        ForwardUniverse();
      }
      if (log_) {
        std::printf("%.6f %s %s\n", Seconds(chunk->time), BytesToHexText(frame.raw).c_str(),
                    DescribeFrame(frame).c_str());
      }
    }
    if (log_ && decoder_.skipped_bytes() != skipped_before) {
      std::printf("%.6f bad bytes: %zu skipped\n", Seconds(chunk->time),
                  decoder_.skipped_bytes() - skipped_before);
    }
    if (log_) std::fflush(stdout);
    return true;
  }

  const InterfaceState& state() const { return state_; }

  // What the box puts on its line: as many slots as its channel count.
  void ForwardUniverse() {
    const int count = state_.channel_count().value_or(InterfaceState::kChannels);
    slots_.resize(static_cast<std::size_t>(count));
    for (int channel = 1; channel <= count; ++channel) {
      slots_[static_cast<std::size_t>(channel - 1)] =
          static_cast<std::uint8_t>(state_.Level(channel));
    }
    sink_.Forward(slots_);
  }

  LineCounts Counts(Clock::time_point now) {
    LineCounts counts;
    counts.frames = decoder_.frames();
    counts.frames_per_second = rate_.PerSecond(now);
    counts.skipped_bytes = decoder_.skipped_bytes();
    counts.bad_frames = decoder_.bad_frames();
    counts.rejected_frames = state_.rejected_frames();
    counts.ola = sink_.StatusLine();
    return counts;
  }

 private:
  PseudoTerminal& line_;
  bool log_;
  FrameDecoder decoder_;
  InterfaceState state_;
  FrameRateMeter rate_;
  UniverseSink& sink_;
  std::vector<std::uint8_t> slots_;
};

// The box's end of the line and the link the console opens it by. Pulling the plug closes
// both, as a USB adapter pulled out takes its device away; putting it back makes a new device
// under the same link, with a box that starts dark as one that lost power does.
struct Plug {
  std::unique_ptr<PseudoTerminal> line;
  std::unique_ptr<DeviceLink> link;
  std::unique_ptr<Emulator> emulator;

  void PutIn(const std::string& link_path, bool log, UniverseSink& sink) {
    line = std::make_unique<PseudoTerminal>();
    link = std::make_unique<DeviceLink>(link_path, line->path());
    emulator = std::make_unique<Emulator>(*line, log, sink);
  }
  void Pull() {
    emulator.reset();
    link.reset();
    line.reset();
  }
};

constexpr std::chrono::seconds kUnpluggedFor{2};

int Run(bool log, const std::string& link_path, const OlaOptions& ola) {
  const int signal_fd = OpenSignalDescriptor();
  if (signal_fd < 0) {
    std::perror("dmx-interface-emulator: signalfd");
    return 1;
  }
  const std::unique_ptr<UniverseSink> sink =
      StartUniverseSink(ola, [log](const std::string& notice) {
        // The live view shows the state itself; text on stderr would tear it.
        if (log) std::fprintf(stderr, "dmx-interface-emulator: %s\n", notice.c_str());
      });
  Plug plug;
  plug.PutIn(link_path, log, *sink);
  std::unique_ptr<EmulatorView> view;
  const auto device_name = [&] { return plug.link->path() + " (" + plug.line->path() + ")"; };
  if (log) {
    std::printf("%s\n", plug.line->path().c_str());
    std::fflush(stdout);
  } else {
    std::printf("Port: %s\n", plug.link->path().c_str());
    view = std::make_unique<EmulatorView>(device_name());
  }

  // Set while the plug is out: when it goes back in.
  std::optional<Clock::time_point> back_at;
  const auto pull_plug = [&] {
    if (back_at) return;
    plug.Pull();
    back_at = Clock::now() + kUnpluggedFor;
    if (log) {
      std::printf("%.6f unplugged\n", Seconds(Clock::now()));
      std::fflush(stdout);
    }
  };

  Clock::time_point last_draw{};
  InterfaceState dark;
  for (;;) {
    if (back_at && Clock::now() >= *back_at) {
      back_at.reset();
      plug.PutIn(link_path, log, *sink);
      plug.emulator->ForwardUniverse();  // the lights go dark with the box
      if (view) view->SetPortPath(device_name());
      if (log) {
        std::printf("%.6f plugged in %s\n", Seconds(Clock::now()), plug.line->path().c_str());
        std::fflush(stdout);
      }
    }
    pollfd descriptors[] = {{plug.line ? plug.line->interface_fd() : -1, POLLIN, 0},
                            {signal_fd, POLLIN, 0},
                            {view ? STDIN_FILENO : -1, POLLIN, 0}};
    const int ready = ::poll(descriptors, 3, static_cast<int>(kRedrawInterval.count()));
    if (ready < 0 && errno != EINTR) break;
    if (descriptors[1].revents & POLLIN) {
      signalfd_siginfo signal{};
      if (::read(signal_fd, &signal, sizeof signal) != sizeof signal) break;
      if (signal.ssi_signo != SIGUSR1) break;
      pull_plug();
      continue;
    }
    if ((descriptors[0].revents & POLLIN) && !plug.emulator->TakeWhatArrived()) break;
    if (view) {
      const EmulatorView::Request request = view->HandleKeys();
      if (request == EmulatorView::Request::kQuit) break;
      if (request == EmulatorView::Request::kPullPlug) pull_plug();
      const Clock::time_point now = Clock::now();
      if (now - last_draw >= kRedrawInterval) {
        LineCounts counts;
        if (plug.emulator) {
          counts = plug.emulator->Counts(now);
        } else {
          counts.unplugged = true;
        }
        view->Draw(plug.emulator ? plug.emulator->state() : dark, counts, now);
        last_draw = now;
      }
    }
  }
  view.reset();
  if (const std::string end = sink->EndLine(); log && !end.empty()) {
    std::fprintf(stderr, "dmx-interface-emulator: %s\n", end.c_str());
  }
  ::close(signal_fd);
  if (!log) std::printf("Port %s closed.\n", link_path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool log = false;
  OlaOptions ola;
  std::string link_path = DeviceLink::DefaultPath();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string error;
    if (TakeOlaOption(argc, argv, i, ola, error)) {
      if (!error.empty()) {
        std::fprintf(stderr, "dmx-interface-emulator: %s\n", error.c_str());
        return Usage(stderr);
      }
    } else if (argument == "--log") {
      log = true;
    } else if (argument == "--link" && i + 1 < argc && argv[i + 1][0] != '\0') {
      link_path = argv[++i];
    } else if (argument == "--help" || argument == "-h") {
      return Usage(stdout);
    } else {
      std::fprintf(stderr, "dmx-interface-emulator: unknown option %s\n", argv[i]);
      return Usage(stderr);
    }
  }
  if (ola.universe && !CanForwardToOla()) {
    std::fputs("dmx-interface-emulator: built without libola; install libola-dev and rebuild\n",
               stderr);
    return 2;
  }
  try {
    return Run(log, link_path, ola);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "dmx-interface-emulator: %s\n", failure.what());
    return 1;
  }
}
