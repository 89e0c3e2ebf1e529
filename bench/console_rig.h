#pragma once
// The real main window, started as the entry point starts it (FormCreate, then shown), with a
// bench Config.ini and a pseudo-terminal as its only port, so that the port opens at start-up.
// Everything the console sends is recorded with its moment of arrival at the far end.
// Needs the QApplication.

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "protocol/frame_decoder.h"
#include "tests/support/scratch_directory.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

class TForm1;

class ConsoleRig {
 public:
  using Clock = std::chrono::steady_clock;

  // baud_index: the rate selector's item (4: 9600 baud). Throws std::runtime_error when the port
  // did not open.
  explicit ConsoleRig(int baud_index = 4);
  ~ConsoleRig();

  TForm1& form() { return *form_; }
  std::size_t BytesArrived() const { return recorder_.ByteCount(); }
  // Waits until count bytes in all have arrived; throws std::runtime_error after 10 s.
  void AwaitBytes(std::size_t count) const;
  // For the frames of frame_size bytes that follow the first first_byte bytes of the line: the
  // moment the last byte of each arrived. All of them must have arrived.
  std::vector<Clock::time_point> FrameArrivals(std::size_t first_byte, std::size_t frame_size,
                                               std::size_t frames) const;
  // A frame as it arrived: the moment its last byte did.
  struct ArrivedFrame {
    Clock::time_point time;
    DecodedFrame frame;
  };
  // The frames that have arrived after the first first_byte bytes of the line, decoded.
  std::vector<ArrivedFrame> FramesFrom(std::size_t first_byte) const;
  // Everything that has arrived, as read.
  std::vector<ReceivedChunk> Chunks() const { return recorder_.Chunks(); }

 private:
  ScratchDirectory directory_;
  PseudoTerminal line_;
  mutable LineRecorder recorder_;
  std::unique_ptr<TForm1> form_;
};
