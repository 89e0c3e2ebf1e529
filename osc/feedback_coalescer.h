#pragma once
// Feedback held back to the beat: per address only the latest message waits, and each beat
// releases what waits, at most one message per address, in the order the addresses first
// waited. A message equal to the last one released for its address is not sent again until
// Forget() (an app that came back, or asked for the whole state, must get everything).
// The addresses are the console's own, a bounded set; the cap only guards against misuse.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "osc/osc_message.h"

class OscFeedbackCoalescer {
 public:
  static constexpr std::size_t kMaxAddresses = 2048;

  void Offer(OscMessage message);
  void Offer(std::vector<OscMessage> messages);
  // The app already holds message (its own move): nothing waiting for its address goes, and
  // the same value offered later is not sent again.
  void Settle(const OscMessage& message);
  // What this beat sends.
  std::vector<OscMessage> TakeBeat();
  // Forget what was released: the next beat sends every waiting message even if unchanged.
  void Forget();

  std::size_t Waiting() const { return order_.size(); }
  // Messages dropped at the cap.
  std::size_t Dropped() const { return dropped_; }

 private:
  std::map<std::string, OscMessage> waiting_;
  std::vector<std::string> order_;
  std::map<std::string, OscMessage> released_;
  std::size_t dropped_ = 0;
};
