#pragma once
// Looks for a port that failed to be there again, and tells the line keeper so
// (LineKeeper::PortPresent) at every look that finds it, until stopped: a reopen that fails
// waits for the next look. A look never opens the port.

#include <string>

class PortWatch {
 public:
  virtual ~PortWatch() = default;
  // For a device that went away: looked for often, so that it is reopened as soon as it is back.
  virtual void LookFor(const std::string& port_name) = 0;
  // For a line whose device stayed (stalled, or kept failing): a try a few seconds apart, so that
  // a line that fails again at once is not reopened over and over.
  virtual void Retry(const std::string& port_name) = 0;
  virtual void Stop() = 0;
};
