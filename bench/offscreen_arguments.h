#pragma once
// Command line for a QApplication that draws offscreen, so the benches run without a display and
// without touching the environment.

#include <vector>

class OffscreenArguments {
 public:
  explicit OffscreenArguments(char* program);
  int& argc() { return argc_; }
  char** argv() { return arguments_.data(); }

 private:
  std::vector<char*> arguments_;
  int argc_;
};
