/*
 * Runs the real window against a pseudo-terminal and turns the recorded chunks into arrival times.
 * The constructor writes the settings before FormCreate reads them and opens the port. Both frame
 * readers count first_byte from the start of the line, so a byte count taken before an action
 * separates its frames from earlier traffic.
 */
#include "bench/console_rig.h"

#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>

#include "app/handler_guard.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "console/settings_keys.h"
#include "serial/serial_link.h"
#include "settings/ini_file.h"

ConsoleRig::ConsoleRig(int baud_index) : recorder_(line_) {
  FormEnvironment environment;
  const QString port = QString::fromStdString(line_.path());
  environment.list_ports = [port] { return QStringList{port}; };
  environment.config_path = directory_.path() / "Config.ini";
  WriteBenchConfig(environment.config_path);
  IniFile(environment.config_path)
      .WriteSettings({{settings_keys::kConnect, settings_keys::kBaudIndex, baud_index}});
  form_ = std::make_unique<TForm1>(std::move(environment));
  RunHandler(form_.get(), [this] { form_->FormCreate(); });
  form_->show();
  QApplication::processEvents();
  // BtnSwitchClick catches a failed open and shows a box, so no exception reaches here; only the
  // port's state tells.
  if (!form_->Comm1->IsOpen()) throw std::runtime_error("the console did not open " + line_.path());
}

ConsoleRig::~ConsoleRig() {
  // The window goes while the recorder is still running on its line.
  form_.reset();
  recorder_.Stop();
}

void ConsoleRig::AwaitBytes(std::size_t count) const {
  if (!recorder_.WaitForBytes(count, std::chrono::seconds(10))) {
    throw std::runtime_error("only " + std::to_string(recorder_.ByteCount()) + " of " +
                             std::to_string(count) + " bytes arrived");
  }
}

std::vector<ConsoleRig::Clock::time_point> ConsoleRig::FrameArrivals(std::size_t first_byte,
                                                                     std::size_t frame_size,
                                                                     std::size_t frames) const {
  AwaitBytes(first_byte + frame_size * frames);
  std::vector<Clock::time_point> arrivals;
  arrivals.reserve(frames);
  std::size_t received = 0;
  for (const ReceivedChunk& chunk : recorder_.Chunks()) {
    received += chunk.bytes.size();
    // One chunk may complete several frames, which then share its time: with first_byte 10 and
    // frame_size 5, reaching 20 bytes completes two.
    while (arrivals.size() < frames &&
           first_byte + (arrivals.size() + 1) * frame_size <= received) {
      arrivals.push_back(chunk.time);
    }
    if (arrivals.size() == frames) break;
  }
  return arrivals;
}

std::vector<ConsoleRig::ArrivedFrame> ConsoleRig::FramesFrom(std::size_t first_byte) const {
  std::vector<ArrivedFrame> frames;
  // Kept across chunks, so a frame split between two is completed by the later one and takes its
  // time.
  FrameDecoder decoder;
  std::size_t skipped = 0;
  for (const ReceivedChunk& chunk : recorder_.Chunks()) {
    std::span<const std::uint8_t> bytes(chunk.bytes);
    // Never underflows, as skipped stops at first_byte: for 10 and chunks of 6 and 8 bytes, skip
    // is 6, then 4, then 0.
    const std::size_t skip = std::min(bytes.size(), first_byte - skipped);
    skipped += skip;
    for (DecodedFrame& frame : decoder.Feed(bytes.subspan(skip))) {
      frames.push_back({chunk.time, std::move(frame)});
    }
  }
  return frames;
}
