/*
 * Offer and Settle keep the same addresses in waiting_ and order_; TakeBeat empties both,
 * filtering against released_, which lasts across beats until Forget.
 */
#include "osc/feedback_coalescer.h"

#include <utility>
#include <vector>

void OscFeedbackCoalescer::Offer(OscMessage message) {
  const auto found = waiting_.find(message.address);
  if (found != waiting_.end()) {
    found->second = std::move(message);
    return;
  }
  if (waiting_.size() >= kMaxAddresses) {
    ++dropped_;
    return;
  }
  order_.push_back(message.address);
  // The key is copied out first because message is moved from in the same call.
  std::string address = message.address;
  waiting_.emplace(std::move(address), std::move(message));
}

void OscFeedbackCoalescer::Offer(std::vector<OscMessage> messages) {
  for (OscMessage& m : messages) Offer(std::move(m));
}

void OscFeedbackCoalescer::Settle(const OscMessage& message) {
  // Both must lose the address, or TakeBeat's at() would throw.
  if (waiting_.erase(message.address) > 0) std::erase(order_, message.address);
  const auto last = released_.find(message.address);
  if (last != released_.end()) {
    last->second = message;
  } else if (released_.size() < kMaxAddresses) {
    released_.emplace(message.address, message);
  }
}

std::vector<OscMessage> OscFeedbackCoalescer::TakeBeat() {
  std::vector<OscMessage> out;
  out.reserve(order_.size());
  for (const std::string& address : order_) {
    OscMessage& message = waiting_.at(address);
    const auto last = released_.find(address);
    if (last != released_.end()) {
      // Values 0.5, 0.7, 0.5 offered within one beat send nothing if 0.5 was released last.
      if (last->second == message) continue;
      last->second = message;
    } else if (released_.size() < kMaxAddresses) {
      // At the cap a new address is still sent but not remembered, so its repeats go out too.
      released_.emplace(address, message);
    }
    out.push_back(std::move(message));
  }
  waiting_.clear();
  order_.clear();
  return out;
}

void OscFeedbackCoalescer::Forget() { released_.clear(); }
