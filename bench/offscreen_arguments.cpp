/*
 * Hands Qt its platform choice as command-line arguments.
 */
#include "bench/offscreen_arguments.h"

namespace {
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";
}  // namespace

// Four entries give an argc of 3: the closing null is not counted.
OffscreenArguments::OffscreenArguments(char* program)
    : arguments_{program, kPlatformOption, kOffscreen, nullptr},
      argc_(static_cast<int>(arguments_.size()) - 1) {}
