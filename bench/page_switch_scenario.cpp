/*
 * Times page switches in a running console window and sets each against its pacing floor.
 * MeasurePageSwitches puts every fader at rest, then for 0, 8 and 16 changing faders
 * MeasureSwitches stores a page 1 that differs from page 0 in that many places and clicks between
 * the two. Each click's time is divided by the floor, and the median ratio fills one table row.
 * The rig gives the byte count before a click and the frame arrivals after it.
 */
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/fader.h"
#include "app/page_button.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "console/channel_layout.h"
#include "console/settings_keys.h"
#include "settings/ini_file.h"

namespace {

using Clock = ConsoleRig::Clock;
constexpr double kGoalRatio = 1.03;

// Page 1 (channels 17..32) stored so that switching between it and page 0 (all at rest) changes
// the first k faders either way.
void StoreSecondPage(TForm1& form, int k) {
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    form.IniFile->WriteSettings({{settings_keys::kDmxControl, ChannelKey(ChannelOf(1, i)),
                                  i < k ? Fader::kMinimum : channel_layout::kRestPosition}});
  }
}

void MeasureSwitches(ConsoleRig& rig, int k, int switches) {
  TForm1& form = rig.form();
  StoreSecondPage(form, k);
  // One delay for each fader of the page plus one for each that changes: k = 8 at 10 ms gives (16
  // + 8) x 10 = 240 ms.
  const double floor_ms = (channel_layout::kFadersPerPage + k) * kBenchPacingMs;
  std::vector<double> ratios;
  for (int s = 0; s < switches; ++s) {
    // Even s shows page 1 and odd s page 0, so switches must be even for the next k to start from
    // page 0 too.
    PageButton* target = form.RadioButtons[s % 2 == 0 ? 1 : 0];
    // From rest: the first wait is then a whole delay, not the rest of the previous beat.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
    const std::size_t first_byte = rig.BytesArrived();
    const Clock::time_point start = Clock::now();
    target->click();  // runs RadioButton1Click, as the operator's click does
    const Clock::time_point returned = Clock::now();
    Clock::time_point end = returned;
    // With k = 0 no frame is expected, so the click's return is the end.
    if (k > 0) {
      end = std::max(
          end,
          rig.FrameArrivals(first_byte, kSetChannelFrameBytes, static_cast<std::size_t>(k)).back());
    }
    if (form.CurrentPage != (s % 2 == 0 ? 1 : 0)) throw std::runtime_error("page did not switch");
    ratios.push_back(Milliseconds(end - start) / floor_ms);
    QCoreApplication::processEvents();
  }
  const double median = Median(ratios);
  std::fprintf(stderr, "page switch k=%d: %d switches, ratio median %.4f max %.4f\n", k, switches,
               median, Percentile(ratios, 1.0));
  PrintRow({"Page switch, " + std::to_string(k) + " faders changing (median of " +
                std::to_string(switches) + ")",
            Fixed(median * floor_ms, 1) + " ms",
            "(16+" + std::to_string(k) + ") x 10 = " + Fixed(floor_ms, 0) + " ms",
            Fixed(median, 4) + " (goal <= " + Fixed(kGoalRatio, 2) + ")",
            Met(median <= kGoalRatio)});
}

}  // namespace

void MeasurePageSwitches(ConsoleRig& rig, int switches_each) {
  TForm1& form = rig.form();
  // Page 0 shown, every fader at rest.
  for (Fader* fader : form.Faders) fader->SetPosition(channel_layout::kRestPosition);
  QCoreApplication::processEvents();
  for (const int k : {0, 8, 16}) MeasureSwitches(rig, k, switches_each);
}
