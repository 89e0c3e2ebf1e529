/*
 * A thread started by the constructor reads the line, passes each chunk to a single decoder and
 * raises the atomic counts, which WaitForFrames polls every 10 ms from the caller's side.
 */
#include "tests/soak/counting_reader.h"

#include <system_error>

#include "protocol/frame_decoder.h"

CountingReader::CountingReader(PseudoTerminal& line, std::function<Bytes(std::uint64_t)> expected)
    : line_(line), expected_(std::move(expected)), thread_([this] { Run(); }) {}

CountingReader::~CountingReader() {
  // The flag has to be set before the join; Run looks at it between reads, which wait about 10 ms.
  stopping_ = true;
  thread_.join();
}

bool CountingReader::WaitForFrames(std::uint64_t count, std::chrono::seconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (frames_ < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void CountingReader::Run() {
  FrameDecoder decoder;
  std::size_t skipped = 0;
  while (!stopping_) {
    std::optional<ReceivedChunk> chunk;
    try {
      chunk = line_.Read(std::chrono::milliseconds(10));
    } catch (const std::system_error&) {
      // A failed read ends the thread, so later waits for more frames run into their timeout.
      return;
    }
    if (!chunk) continue;
    bytes_ += chunk->bytes.size();
    for (const DecodedFrame& frame : decoder.Feed(chunk->bytes)) {
      if (frame.raw != expected_(frames_)) ++wrong_;
      ++frames_;
    }
    // The decoder's figure is a running total, so only its increase since the last chunk is added.
    wrong_ += decoder.skipped_bytes() - skipped;
    skipped = decoder.skipped_bytes();
  }
}
