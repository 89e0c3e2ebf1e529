#pragma once
// For surfaces that get positions faster than the line takes them (a phone's thumb, a burst
// from a fader box): each channel's latest position waits here, and one drain on the surfaces'
// event loop applies them. A fast drag then costs one paced frame per channel per drain instead
// of one per position received. The console holds one for every surface, so that a phone and a
// fader box on the same channel end at whichever moved last. A page switch a surface asked for
// waits here too, as a step in the order of the moves around it: a move that came after it is a
// move on the page it leads to. Used on one thread, the console's.

#include <deque>
#include <functional>
#include <vector>

class ChannelConsole;

class MoveCoalescer {
 public:
  // Keeps position as channel's latest (with the origin that asked), for the page shown now: it
  // goes before any step still waiting. True when the caller must schedule a Drain: nothing was
  // waiting before.
  bool Submit(int channel, int position, const void* origin);
  // The same for a surface that addresses every channel of the strip, shown or not: applied
  // through ChannelConsole::SetChannel, never dropped for being off the page.
  bool SubmitAnyChannel(int channel, int position, const void* origin);
  // step runs once every move waiting now has been applied, and before every move that comes
  // after it. True when the caller must schedule a Drain.
  bool SubmitStep(std::function<void()> step, const void* origin);
  // The latest position of fader 0..15: for the channel it shows now or, while a step waits, for
  // the channel it shows once the last step has run. True when the caller must schedule a Drain.
  bool SubmitFaderMove(const ChannelConsole& console, int fader_index, int position,
                       const void* origin);
  // Drops origin's moves and steps, with the moves waiting behind those steps (a surface that
  // goes away).
  void Forget(const void* origin);

  // Applies what waited longest: a move through ChannelConsole::MoveChannel (channels in the
  // order they first arrived; a channel no longer on the page shown is dropped) or SetChannel
  // (SubmitAnyChannel's), or a step; true
  // when more wait. A surface that runs one a pass of its event loop lets the window's own events
  // in between. One that fails (its store refused) leaves the others waiting; of the failures of
  // one burst (until nothing waits) only the first is thrown, so that it is shown once.
  bool DrainOne(ChannelConsole& console);
  bool Empty() const { return pending_.empty() && steps_.empty(); }

 private:
  struct Move {
    int channel;  // behind a step: the fader index, until the step has run
    int position;
    const void* origin;
    bool any_channel = false;  // SubmitAnyChannel's
  };
  struct Step {
    std::function<void()> run;
    const void* origin;
    std::vector<Move> moves_after;
  };
  static void Keep(std::vector<Move>& moves, const Move& move);
  // The moves behind step, on the page now shown.
  void TakeMovesAfter(const ChannelConsole& console, const Step& step);

  std::vector<Move> pending_;
  std::deque<Step> steps_;
  bool burst_failed_ = false;
};
