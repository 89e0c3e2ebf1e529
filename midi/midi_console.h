#pragma once
// What the MIDI surface needs of the console: the page shown and its sixteen positions, which
// pages may be shown, the output (blackout, the grand master), and the console's pending moves,
// where a device's moves, page switches and recalls wait with every other surface's until a
// drain applies them. origin is the surface that asks, handed back with the change it causes,
// so that a surface does not echo its own move.

#include <memory>

#include "midi/midi_message.h"

// A page switch or a recall a device asked for, waiting in the console's pending moves in its
// turn among the moves around it, to be done by the console's own rules (which pages may be
// shown, which looks there are). Until it runs, the surface may still change it (a run of bank
// buttons adds up to one switch); the console lets go of it once it has run or been dropped.
struct MidiRequest {
  enum class Kind { kShowPage, kRecallLook };
  Kind kind = Kind::kShowPage;
  // kShowPage: from page (-1, or a page that may not be shown when it runs: the page shown),
  // page_steps pages on over those that may be shown (negative: back), no further than the
  // first or last of them.
  int page = -1;
  int page_steps = 0;
  // kRecallLook: the look's number in the console's looks, from 1, recalled over their fade time.
  int look = 0;
};

class MidiConsole {
 public:
  virtual ~MidiConsole() = default;
  virtual int CurrentPage() const = 0;
  virtual int Position(int fader_index) const = 0;  // 0..255
  virtual bool IsPageAvailable(int page) const = 0;
  virtual bool Blackout() const = 0;
  // The grand master as a controller's value, 0..127.
  virtual int MasterValue() const = 0;
  // Fader 0..15's latest position, applied as the mouse moves the fader (the paced frame, the
  // log line, the stored position); behind a request still waiting, on the page it leads to.
  virtual void SubmitMove(int fader_index, int position, const void* origin) = 0;
  // request waits in its turn among the moves and is done, as it stands then, when it comes.
  virtual void SubmitRequest(std::shared_ptr<const MidiRequest> request, const void* origin) = 0;
  // Applies what waited longest, whichever surface it came from; true when more wait. A failed
  // store is thrown, once per burst.
  virtual bool DrainMoves() = 0;
  virtual bool MovesWaiting() const = 0;
  // Drops what origin left waiting.
  virtual void ForgetMoves(const void* origin) = 0;
  // At once, not behind the moves waiting: the box goes dark (or comes back) when asked.
  virtual void SetBlackout(bool on, const void* origin) = 0;
  // value: a controller's 0..127 over the master's 0..100 %.
  virtual void SetMasterValue(int value, const void* origin) = 0;
};

// Where the surface's messages to the device go.
class MidiSender {
 public:
  virtual ~MidiSender() = default;
  virtual void Send(const MidiBytes& message) = 0;
};
