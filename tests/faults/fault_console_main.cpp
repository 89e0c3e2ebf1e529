// The console under faults the test process cannot take itself: killed at any instant, on a
// file system of its own, as another user. Started by the fault tests:
//   fault_console clear-all-loop <Config.ini> <seed>
//   fault_console refuse-writes <kind> <directory>
//   fault_console start-up <Config.ini>
#include <QApplication>
#include <cstdio>
#include <string>

#include "app/console_main.h"
#include "tests/faults/helper_modes.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "clear-all-loop" && argc == 4) {
    QApplication application(argc, argv);
    SetUpApplication();
    return RunClearAllLoop(argv[2], static_cast<unsigned>(std::stoul(argv[3])));
  }
  if (mode == "refuse-writes" && argc == 4) {
    // Before QApplication: a mount namespace and a change of user are for a single thread.
    const auto refusal = PrepareWriteRefusal(argv[2], argv[3]);
    if (!refusal) {
      std::puts("skip");
      return 0;
    }
    QApplication application(argc, argv);
    SetUpApplication();
    return RunWriteRefusal(*refusal);
  }
  if (mode == "start-up" && argc == 3) {
    QApplication application(argc, argv);
    SetUpApplication();
    return RunStartUpProbe(argv[2]);
  }
  std::fprintf(stderr, "usage: fault_console clear-all-loop|refuse-writes|start-up ...\n");
  return 2;
}
