// The console's timing over a pseudo-terminal: frame path, full-travel drag and page switches,
// at the shortest pacing.
//
//   bench-console [frame-path] [drag] [page-switch] [slow-line] [recall] [fade]
//                 [blackout]   (all when none is named)
#include <QApplication>
#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "app/console_main.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/offscreen_arguments.h"

int main(int argc, char** argv) {
  const std::set<std::string> named(argv + 1, argv + argc);
  const auto wanted = [&](const char* scenario) { return named.empty() || named.count(scenario); };
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  try {
    ConsoleRig rig;
    if (wanted("frame-path")) {
      MeasureFramePath(rig, 1000);
      MeasureFramePathParts(500);
    }
    if (wanted("drag")) MeasureFullTravelDrag(rig, 5);
    if (wanted("page-switch")) MeasurePageSwitches(rig, 12);
    if (wanted("slow-line")) MeasureSlowLineDrag(100);
    if (wanted("recall")) MeasureRecall(rig, 3);
    if (wanted("fade")) MeasureFadeFidelity(rig, 2);
    if (wanted("blackout")) MeasureBlackout(rig, 20);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-console: %s\n", failure.what());
    return 1;
  }
  return 0;
}
